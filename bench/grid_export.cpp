// Exporting a 100 000-row, 15-column grid (a memory table through the dataset model) to .xlsx,
// flat and grouped, and to .xls (its row limit allows 60 000 rows). Counters: rows per second and
// the peak resident memory reached during the export, above what the process held before it.
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridExport.h"
#include "grid/GridView.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Peak resident size in KiB (VmHWM), after resetting it where the kernel allows.
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The test matches only at the start of the line. The label is six characters long, and
        // stol skips the blanks after it and stops at the unit, so "VmHWM:   2048 kB" gives 2048.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    // Without such a line, or where the file cannot be opened, the peak reads as 0.
    return 0;
}
// Resident size at this moment in KiB, read as in peakKiB() but from the VmRSS line; run() uses it
// as the base it subtracts from the peak.
long currentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}
// Writing 5 to clear_refs makes Linux lower VmHWM to the present resident size. The unnamed stream
// is flushed and closed at the end of the statement, so the reset is done on return. If the file
// cannot be opened nothing is written, and the peak still covers the whole life of the process.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Members are destroyed in reverse order, so the model, built on the table's address, goes before
// the table. The values are computed from the row number, which gives each benchmark the same
// data.
struct Data {
    MemTable table{QStringLiteral("MT_bench")};
    std::unique_ptr<DataSetModel> model;

    explicit Data(int rows)
    {
        table.addField("FECHA", FieldType::DateTime);
        table.addField("GRUPO", FieldType::String, 30);
        table.addField("DISPOSITIVO", FieldType::String, 60);
        table.addField("PLACA", FieldType::String, 10);
        table.addField("LAT", FieldType::Float);
        table.addField("LON", FieldType::Float);
        table.addField("VELOCIDAD", FieldType::Float);
        table.addField("RECORRIDO", FieldType::Float);
        table.addField("COMBUSTIBLE", FieldType::Float);
        table.addField("COSTO", FieldType::Float);
        table.addField("ACC", FieldType::Boolean);
        table.addField("EVENTO", FieldType::Integer);
        table.addField("REFERENCIA", FieldType::String, 100);
        table.addField("DIRECCION", FieldType::String, 150);
        table.addField("OBSERVACION", FieldType::String, 100);
        table.open();
        table.disableControls();
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
        for (int i = 0; i < rows; ++i) {
            table.append();
            table.field("FECHA").setValue(start.addSecs(i * 30));
            // Neighbouring rows fall in different groups, so a grouped export has to gather each
            // group's rows from the whole table: 25 groups of 4000 with 100000 rows.
            table.field("GRUPO").setValue(QStringLiteral("GRUPO %1").arg(i % 25));
            table.field("DISPOSITIVO").setValue(QStringLiteral("UNIDAD %1").arg(i % 500));
            // Padded with zeros to three digits: row 507 gives 507 % 500 = 7, hence ABC-007.
            table.field("PLACA").setValue(QStringLiteral("ABC-%1").arg(i % 500, 3, 10, QLatin1Char('0')));
            table.field("LAT").setValue(-12.05 - i * 1e-6);
            table.field("LON").setValue(-77.04 + i * 1e-6);
            table.field("VELOCIDAD").setValue((i * 7) % 120 + 0.5);
            table.field("RECORRIDO").setValue(i * 0.013);
            table.field("COMBUSTIBLE").setValue(50 - (i % 50) * 0.7);
            table.field("COSTO").setValue((i % 97) * 1.25);
            table.field("ACC").setValue(i % 3 != 0);
            table.field("EVENTO").setValue(i % 12);
            table.field("REFERENCIA").setValue(QStringLiteral("A %1 m de Av. Principal").arg(i % 900));
            table.field("DIRECCION").setValue(QStringLiteral("Calle %1 número %2, Lima").arg(i % 300).arg(i % 1000));
            // Nine rows in ten get a null string, so this column consists mostly of empty cells.
            table.field("OBSERVACION").setValue(i % 10 == 0 ? QStringLiteral("revisar") : QString());
            table.post();
        }
        table.enableControls();
        model = std::make_unique<DataSetModel>(&table);
    }
};

// The columns here and the captions, widths and formats in BM_XlsxDirect() describe the same
// sheet. A change on one side needs the same change on the other, or the ratio printed by main()
// compares different work.
void configure(GridView &grid, bool grouped)
{
    QList<GridColumn> cols;
    cols << GridColumn("FECHA", "FECHA", 120, "dd/mm/yyyy hh:nn:ss") << GridColumn("GRUPO")
         << GridColumn("DISPOSITIVO", "UNIDAD", 119) << GridColumn("PLACA") << GridColumn("LAT", "LAT", 80, "0.000000")
         << GridColumn("LON", "LON", 80, "0.000000") << GridColumn("VELOCIDAD", "VEL", 50, "0.0")
         << GridColumn("RECORRIDO", "KM", 60, "#,##0.00") << GridColumn("COMBUSTIBLE", "GAS", 50, "0.0")
         << GridColumn("COSTO", "COSTO", 60, "$ 0.00");
    GridColumn acc("ACC");
    acc.kind = GridColumnKind::CheckBox;
    cols << acc << GridColumn("EVENTO") << GridColumn("REFERENCIA", "REFERENCIA", 200)
         << GridColumn("DIRECCION", "DIRECCION", 300) << GridColumn("OBSERVACION");
    grid.setColumns(cols);
    grid.setFooterSummaries({{"FECHA", GridSummaryKind::Count}, {"COSTO", GridSummaryKind::Sum, "$ 0.00"}});
    if (grouped)
        grid.setGroupBy({"GRUPO"});
}

// Median seconds of the flat .xlsx export and of libxlsxwriter writing the same cells itself.
double g_flat = 0;
double g_direct = 0;

// Takes a copy, so sorting leaves the caller's list alone. With an even count it returns the upper
// of the two middle values: four times give index 2, the third smallest.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void run(benchmark::State &state, bool grouped, bool xls)
{
    const int rows = int(state.range(0));
    Data data(rows);
    GridView grid;
    grid.setModel(data.model.get());
    configure(grid, grouped);
    QTemporaryDir dir;
    const QString file = dir.filePath(xls ? "bench.xls" : "bench.xlsx");
    long peak = 0;
    std::vector<double> times;
    for (auto _ : state) {
        // The base is taken anew in each pass, because memory kept from an earlier export would
        // otherwise count as this one's.
        const long before = currentKiB();
        resetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        if (xls)
            GridExport::toXls(grid, file);
        else
            GridExport::toXlsx(grid, file);
        // This clock covers the export alone, whereas the benchmark library's own time also
        // includes the /proc reads and the file removal in the loop.
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        peak = std::max(peak, peakKiB() - before);
        QFile::remove(file);
    }
    if (!grouped && !xls)
        g_flat = median(times);
    state.counters["rows_per_s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_extra_MiB"] = double(peak) / 1024.0;
    state.counters["table_MiB"] = double(currentKiB()) / 1024.0;
}

void BM_XlsxFlat(benchmark::State &state) { run(state, false, false); }

// The floor: the same header, cells (values, number formats, alignment) and footer written by
// libxlsxwriter from values already in plain arrays, in the same constant-memory mode.
void BM_XlsxDirect(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Data data(rows);
    // The braces in push_back below fill these members by position, so their order must match the
    // order of the values there.
    struct Line {
        double fecha, lat, lon, vel, km, gas, costo;
        bool acc;
        int evento;
        std::string grupo, unidad, placa, referencia, direccion, observacion;
    };
    std::vector<Line> lines;
    lines.reserve(size_t(rows));
    MemTable &t = data.table;
    // Day zero of spreadsheet serial dates: 2024-01-01 becomes 45292.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    for (t.first(); !t.eof(); t.next()) {
        const QDateTime f = t.field("FECHA").asDateTime();
        // daysTo() compares dates only, so the time of day is added as a fraction of the 86400000
        // ms in a day; 12:00 adds 0.5.
        lines.push_back({double(epoch.daysTo(f)) + f.time().msecsSinceStartOfDay() / 86400000.0, t.field("LAT").asFloat(),
                         t.field("LON").asFloat(), t.field("VELOCIDAD").asFloat(), t.field("RECORRIDO").asFloat(),
                         t.field("COMBUSTIBLE").asFloat(), t.field("COSTO").asFloat(), t.field("ACC").asBoolean(),
                         t.field("EVENTO").asInteger(), t.field("GRUPO").asString().toStdString(),
                         t.field("DISPOSITIVO").asString().toStdString(), t.field("PLACA").asString().toStdString(),
                         t.field("REFERENCIA").asString().toStdString(), t.field("DIRECCION").asString().toStdString(),
                         t.field("OBSERVACION").asString().toStdString()});
    }
    QTemporaryDir dir;
    const std::string file = dir.filePath("direct.xlsx").toStdString();
    const char *captions[] = {"FECHA", "GRUPO", "UNIDAD", "PLACA", "LAT", "LON", "VEL", "KM",
                              "GAS", "COSTO", "ACC", "EVENTO", "REFERENCIA", "DIRECCION", "OBSERVACION"};
    const int widths[] = {120, 64, 119, 64, 80, 80, 50, 60, 50, 60, 64, 64, 200, 300, 64};
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // In constant-memory mode libxlsxwriter keeps only the current row and writes it out when
        // a later one starts, so cells must come in ascending row order, as they do below.
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        lxw_workbook *wb = workbook_new_opt(file.c_str(), &options);
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        // Formats belong to the workbook and are freed with it, so they are made again for every
        // file.
        auto numberFormat = [&](const char *f, bool right) {
            lxw_format *x = workbook_add_format(wb);
            format_set_num_format(x, f);
            if (right)
                format_set_align(x, LXW_ALIGN_RIGHT);
            return x;
        };
        lxw_format *head = workbook_add_format(wb);
        format_set_bold(head);
        // Excel reads mm after hh as minutes, where the grid's own format string writes nn.
        lxw_format *fecha = numberFormat("dd/mm/yyyy hh:mm:ss", false);
        lxw_format *coord = numberFormat("0.000000", true);
        lxw_format *uno = numberFormat("0.0", true);
        lxw_format *km = numberFormat("#,##0.00", true);
        // The C++ text holds one backslash, which tells Excel to show the dollar sign literally.
        lxw_format *costo = numberFormat("\\$ 0.00", true);
        lxw_format *right = workbook_add_format(wb);
        format_set_align(right, LXW_ALIGN_RIGHT);
        lxw_format *center = workbook_add_format(wb);
        format_set_align(center, LXW_ALIGN_CENTER);
        for (int c = 0; c < 15; ++c) {
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), GridExport::widthInCharacters(widths[c]), nullptr);
            worksheet_write_string(ws, 0, lxw_col_t(c), captions[c], head);
        }
        // Row 0 holds the captions. After the loop r is one past the last data row, which is where
        // the footer goes: row 100001 with 100000 lines.
        lxw_row_t r = 1;
        for (const Line &l : lines) {
            worksheet_write_number(ws, r, 0, l.fecha, fecha);
            worksheet_write_string(ws, r, 1, l.grupo.c_str(), nullptr);
            worksheet_write_string(ws, r, 2, l.unidad.c_str(), nullptr);
            worksheet_write_string(ws, r, 3, l.placa.c_str(), nullptr);
            worksheet_write_number(ws, r, 4, l.lat, coord);
            worksheet_write_number(ws, r, 5, l.lon, coord);
            worksheet_write_number(ws, r, 6, l.vel, uno);
            worksheet_write_number(ws, r, 7, l.km, km);
            worksheet_write_number(ws, r, 8, l.gas, uno);
            worksheet_write_number(ws, r, 9, l.costo, costo);
            worksheet_write_boolean(ws, r, 10, l.acc ? 1 : 0, center);
            worksheet_write_number(ws, r, 11, l.evento, right);
            worksheet_write_string(ws, r, 12, l.referencia.c_str(), nullptr);
            worksheet_write_string(ws, r, 13, l.direccion.c_str(), nullptr);
            if (!l.observacion.empty())
                worksheet_write_string(ws, r, 14, l.observacion.c_str(), nullptr);
            ++r;
        }
        lxw_format *pie = workbook_add_format(wb);
        format_set_bold(pie);
        worksheet_write_string(ws, r, 0, "100000", pie);
        worksheet_write_string(ws, r, 9, "$ 1.00", pie);
        // Closing assembles the file and frees the workbook, so it belongs inside the timed span.
        workbook_close(wb);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        std::remove(file.c_str());
    }
    g_direct = median(times);
    state.counters["rows_per_s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_XlsxGrouped(benchmark::State &state) { run(state, true, false); }
void BM_Xls(benchmark::State &state) { run(state, false, true); }

} // namespace

// The fixed count of five makes the median the third smallest time. This benchmark and the next
// must use the same row count, since main() divides one by the other.
BENCHMARK(BM_XlsxFlat)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_XlsxDirect)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_XlsxGrouped)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Xls)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Qt reads the platform name when QApplication is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A filter on the command line can leave either benchmark out, and its median then stays 0;
    // the test also keeps the division valid.
    if (g_flat > 0 && g_direct > 0)
        std::printf(".xlsx export, 100000 rows: %.2fx libxlsxwriter writing the same cells (%.2f s / %.2f s, medians; "
                    "target <= 1.3x)\n", g_flat / g_direct, g_flat, g_direct);
    else
        std::printf(".xlsx export, 100000 rows: not measured (target <= 1.3x)\n");
    return 0;
}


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

#include <fstream>
#include <memory>
#include <string>

namespace {

// Peak resident size in KiB (VmHWM), after resetting it where the kernel allows.
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}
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
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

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
            table.field("GRUPO").setValue(QStringLiteral("GRUPO %1").arg(i % 25));
            table.field("DISPOSITIVO").setValue(QStringLiteral("UNIDAD %1").arg(i % 500));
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
            table.field("OBSERVACION").setValue(i % 10 == 0 ? QStringLiteral("revisar") : QString());
            table.post();
        }
        table.enableControls();
        model = std::make_unique<DataSetModel>(&table);
    }
};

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
    for (auto _ : state) {
        const long before = currentKiB();
        resetPeak();
        if (xls)
            GridExport::toXls(grid, file);
        else
            GridExport::toXlsx(grid, file);
        peak = std::max(peak, peakKiB() - before);
        QFile::remove(file);
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_extra_MiB"] = double(peak) / 1024.0;
    state.counters["table_MiB"] = double(currentKiB()) / 1024.0;
}

void BM_XlsxFlat(benchmark::State &state) { run(state, false, false); }
void BM_XlsxGrouped(benchmark::State &state) { run(state, true, false); }
void BM_Xls(benchmark::State &state) { run(state, false, true); }

} // namespace

BENCHMARK(BM_XlsxFlat)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XlsxGrouped)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Xls)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}


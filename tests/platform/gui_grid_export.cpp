// Spreadsheet and PDF output of a grid, read back with independent readers (openpyxl, xlrd,
// pdftotext).
#include "base/Errors.h"
#include "grid/GridExport.h"
#include "grid/GridPrinter.h"
#include "grid/GridSheet.h"
#include "grid/GridView.h"
#include "grid/XlsWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Prints each cell as [value, number format, bold, fill], and the tests index those four
// positions. Dates become text with a D: prefix, which tells a real date cell from a text that
// looks like one. The fill is an ARGB hex string for solid fills and null otherwise; widths are
// keyed by column letter.
const char *kReadXlsx = R"PY(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = []
for row in ws.iter_rows():
    out = []
    for c in row:
        v = c.value
        if isinstance(v, datetime.datetime):
            v = 'D:' + v.isoformat()
        fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type == 'solid' else None
        out.append([v, c.number_format, bool(c.font.b), fill])
    rows.append(out)
widths = {k: v.width for k, v in ws.column_dimensions.items()}
print(json.dumps({'rows': rows, 'widths': widths}, default=str))
)PY";

// The cell layout differs from the xlsx reader: [ctype, value, number format, bold], so the value
// is at 1 and not at 0. Without formatting_info xlrd does not load the formats, fonts and column
// widths that the script looks up. Widths come as a list by column index, in 1/256 of a character.
const char *kReadXls = R"PY(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
rows = []
for r in range(s.nrows):
    out = []
    for c in range(s.ncols):
        cell = s.cell(r, c)
        v = cell.value
        if cell.ctype == xlrd.XL_CELL_DATE:
            v = 'D:' + xlrd.xldate.xldate_as_datetime(v, b.datemode).isoformat()
        xf = b.xf_list[cell.xf_index]
        fmt = b.format_map[xf.format_key].format_str
        out.append([cell.ctype, v, fmt, bool(b.font_list[xf.font_index].bold)])
    rows.append(out)
widths = [s.colinfo_map[c].width if c in s.colinfo_map else None for c in range(s.ncols)]
print(json.dumps({'rows': rows, 'name': s.name, 'widths': widths}))
)PY";

// Returns the program's standard output. A program that cannot start or runs past two minutes
// gives an empty string; a non-zero exit code is recorded as a test failure, with the error
// output, but the text is still returned.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {};
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The system's Python, where the Debian reader packages live.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// With -c the script itself takes no place in the arguments, so the file arrives as sys.argv[1].
// Output that is not a JSON object gives an empty object here; the callers then see missing rows
// or values and fail on their own expectations.
QJsonObject readBack(const char *script, const QString &file)
{
    const QString out = run(python(), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// Grouped, filtered, with a footer and a colour hook; a non-Latin-1 text and a hidden column.
struct Fixture {
    // The model's column order is that of the header labels and of items[0] to items[7] below. The
    // grid shows them in another order and finds them by name.
    QStandardItemModel model{0, 8};
    GridView grid;

    Fixture()
    {
        model.setHorizontalHeaderLabels({"FECHA", "GRUPO", "DISPOSITIVO", "VEL", "ACC", "COSTO", "ICONO", "E"});
        struct Row {
            QDateTime fecha;
            const char *grupo;
            const char *disp;
            double vel;
            bool acc;
            double costo;
            int color;
        };
        // The last row is the one the row filter hides. Its cost of 1000 would turn the footer's
        // 39.75 into 1039.75 if an output ignored the filter.
        const Row rows[] = {
            {QDateTime(QDate(2024, 5, 1), QTime(8, 0)), "NORTE", "ABC-123", 45.5, true, 10, 0x0000FF},
            {QDateTime(QDate(2024, 5, 1), QTime(9, 30)), "SUR", "Ω-900 <b>&", 0, false, 2.5, 0x00FF00},
            {QDateTime(QDate(2024, 5, 2), QTime(7, 15)), "NORTE", "QWE-777", 101, true, 20, 0},
            {QDateTime(QDate(2024, 5, 3), QTime(18, 45)), "CENTRO", "camión 12", 12, true, 7.25, 0},
            {QDateTime(QDate(2024, 5, 3), QTime(19, 0)), "SUR", "OCULTO", 60, false, 1000, 0},
        };
        QImage icon(8, 8, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        for (const Row &r : rows) {
            QList<QStandardItem *> items;
            for (int c = 0; c < 8; ++c)
                items << new QStandardItem;
            // Values are stored with their own types instead of as text, so that the outputs can
            // write real dates, numbers and Booleans.
            items[0]->setData(r.fecha, Qt::EditRole);
            items[1]->setData(QString::fromUtf8(r.grupo), Qt::EditRole);
            items[2]->setData(QString::fromUtf8(r.disp), Qt::EditRole);
            items[3]->setData(r.vel, Qt::EditRole);
            items[4]->setData(r.acc, Qt::EditRole);
            items[5]->setData(r.costo, Qt::EditRole);
            // The picture is set under the decoration role alone; the cell has no edit value, and
            // the readers are expected to find it empty.
            items[6]->setData(icon, Qt::DecorationRole);
            items[7]->setData(r.color, Qt::EditRole);
            model.appendRow(items);
        }
        GridColumn fecha("FECHA", "FECHA", 120, "dd/mm/yyyy hh:nn");
        GridColumn disp("DISPOSITIVO", "UNIDAD", 119);
        GridColumn vel("VEL", "VEL.", 60, "0.0");
        GridColumn acc("ACC", "ACC");
        acc.kind = GridColumnKind::CheckBox;
        GridColumn costo("COSTO", "COSTO", 80, "$ 0.00");
        GridColumn icono("ICONO", "I", 37);
        icono.kind = GridColumnKind::Image;
        GridColumn e("E", "E", 25);
        e.kind = GridColumnKind::ColorSwatch;
        grid.setModel(&model);
        // GRUPO comes first here but is the grouping column, so the outputs have seven columns,
        // not eight: FECHA 0, UNIDAD 1, VEL. 2, ACC 3, COSTO 4, I 5, E 6. The column indexes in
        // the tests follow this order.
        grid.setColumns({GridColumn("GRUPO"), fecha, disp, vel, acc, costo, icono, e});
        grid.setGroupBy({"GRUPO"});
        // The 0 in the format is a digit placeholder within literal text: a count of 2 reads SUMA
        // = 2.
        grid.setGroupSummaries({{"DISPOSITIVO", GridSummaryKind::Count, "SUMA = 0"}});
        grid.setFooterSummaries({{"FECHA", GridSummaryKind::Count}, {"COSTO", GridSummaryKind::Sum, "$ 0.00"}});
        // The filter receives source rows, counted from 0: row 4 is OCULTO.
        grid.setRowFilter([](int row) { return row != 4; });
        // Among the visible rows only QWE-777, at 101, reaches 100, so its VEL cell is the one the
        // tests check for bold and background.
        grid.setCellStyleHook([](const GridCell &cell, GridCellStyle &style) {
            if (cell.field == "VEL" && cell.sourceIndex.data(Qt::EditRole).toDouble() >= 100) {
                style.background = QColor(0xFF, 0xC0, 0xC0);
                style.bold = true;
            }
        });
        grid.setReportTitle(QStringLiteral("REPORTE DE PRUEBA"));
        // What the user collapsed is exported expanded all the same.
        grid.collapseAll();
    }
};

// The first cell of each row as text. valueIndex is where the reader script puts the value inside
// a cell: 0 for the xlsx script, 1 for the xls one.
QStringList firstCells(const QJsonArray &rows, int valueIndex)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.toArray().at(0).toArray().at(valueIndex).toVariant().toString();
    return out;
}

} // namespace

TEST(GridExport, SheetRowsAreTheGridAsShownWithGroupsExpanded)
{
    Fixture f;
    // Makes sure the groups really are collapsed; otherwise the rows expected below would not show
    // that the sheet expands them.
    ASSERT_FALSE(f.grid.tableView()->isExpanded(f.grid.groupModel()->index(0, 0)));
    GridSheet sheet(f.grid);
    QStringList kinds;
    sheet.forEachRow([&](const GridSheetRow &r) {
        kinds << (r.kind == GridSheetRow::Kind::Group  ? QStringLiteral("G:") + r.text
                  : r.kind == GridSheetRow::Kind::Data ? QStringLiteral("D:") + r.cells.at(1).text
                                                       : QStringLiteral("F:") + r.cells.at(0).text + QLatin1Char('/') + r.cells.at(4).text);
    });
    // Groups come sorted by name, although the model starts with NORTE, and rows inside a group
    // keep the model's order. The footer counts the four visible rows and adds 10 + 2.5 + 20 +
    // 7.25 = 39.75.
    EXPECT_EQ(kinds, QStringList({"G:GRUPO : CENTRO (SUMA = 1)", "D:camión 12", "G:GRUPO : NORTE (SUMA = 2)", "D:ABC-123",
                                  "D:QWE-777", "G:GRUPO : SUR (SUMA = 1)", "D:Ω-900 <b>&", "F:4/$ 39.75"}));
    // 3 group rows, 4 data rows and the footer make 8. The column headings are not counted here,
    // which is why the files read back below have 9 rows.
    EXPECT_EQ(sheet.rowCount(), kinds.size());
}

TEST(GridExport, XlsxReadBackByOpenpyxl)
{
    Fixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath("grid.xlsx");
    GridExport::toXlsx(f.grid, file);
    const QJsonObject book = readBack(kReadXlsx, file);
    const QJsonArray rows = book.value("rows").toArray();
    ASSERT_EQ(rows.size(), 9);

    const QJsonArray head = rows.at(0).toArray();
    QStringList captions;
    for (const auto &c : head)
        captions << c.toArray().at(0).toString();
    EXPECT_EQ(captions, QStringList({"FECHA", "UNIDAD", "VEL.", "ACC", "COSTO", "I", "E"}));
    EXPECT_TRUE(head.at(0).toArray().at(2).toBool());

    // Column 0 tells the row kinds apart: heading and group texts, dates with their D: prefix, and
    // the footer's count. It also fixes the row numbers used below: 5 is QWE-777, 7 is the Ω row
    // and 8 the footer.
    EXPECT_EQ(firstCells(rows, 0), QStringList({"FECHA", "GRUPO : CENTRO (SUMA = 1)", "D:2024-05-03T18:45:00",
                                                "GRUPO : NORTE (SUMA = 2)", "D:2024-05-01T08:00:00", "D:2024-05-02T07:15:00",
                                                "GRUPO : SUR (SUMA = 1)", "D:2024-05-01T09:30:00", "4"}));
    EXPECT_TRUE(rows.at(1).toArray().at(0).toArray().at(2).toBool()); // group rows bold

    const QJsonArray qwe = rows.at(5).toArray();
    EXPECT_EQ(qwe.at(0).toArray().at(1).toString(), "dd/mm/yyyy hh:mm");
    EXPECT_EQ(qwe.at(1).toArray().at(0).toString(), "QWE-777");
    EXPECT_DOUBLE_EQ(qwe.at(2).toArray().at(0).toDouble(), 101);
    EXPECT_EQ(qwe.at(2).toArray().at(1).toString(), "0.0");
    EXPECT_TRUE(qwe.at(2).toArray().at(2).toBool());                     // hook: bold
    EXPECT_EQ(qwe.at(2).toArray().at(3).toString(), "FFFFC0C0");         // hook: background
    EXPECT_EQ(qwe.at(3).toArray().at(0).toVariant(), QVariant(true));    // check box as a Boolean
    // The literal part of $ 0.00 is written in quotes, so a spreadsheet shows it as plain text
    // before the number.
    EXPECT_EQ(qwe.at(4).toArray().at(1).toString(), "\"$ \"0.00");

    const QJsonArray sur = rows.at(7).toArray();
    EXPECT_EQ(sur.at(1).toArray().at(0).toString(), QString::fromUtf8("Ω-900 <b>&"));
    EXPECT_EQ(sur.at(3).toArray().at(0).toVariant(), QVariant(false));
    EXPECT_TRUE(sur.at(5).toArray().at(0).isNull());                     // pictures are not exported
    EXPECT_EQ(sur.at(6).toArray().at(3).toString(), "FF00FF00");         // swatch: its colour

    const QJsonArray foot = rows.at(8).toArray();
    EXPECT_DOUBLE_EQ(foot.at(4).toArray().at(0).toDouble(), 39.75);
    EXPECT_TRUE(foot.at(4).toArray().at(2).toBool());
    // The file keeps the width with the cell padding added.
    EXPECT_NEAR(book.value("widths").toObject().value("C").toDouble(), GridExport::widthInCharacters(60), 1.0);
}

TEST(GridExport, XlsxTextsLoseOnlyTheirControlCharacters)
{
    QStandardItemModel model(0, 1);
    model.setHorizontalHeaderLabels({"T"});
    // The literals are split because a hex escape takes every hex digit that follows it: written
    // as one, \x01B would be a single character and the B would be lost.
    const QStringList texts{QStringLiteral("sin control"), QStringLiteral("A\x01" "B\x1f" "C"),
                            QString::fromUtf8("línea\nsegunda\tfin\x07")};
    for (const QString &t : texts) {
        auto *item = new QStandardItem;
        item->setData(t, Qt::EditRole);
        model.appendRow(item);
    }
    GridView grid;
    grid.setModel(&model);
    grid.setColumns({GridColumn("T")});
    QTemporaryDir dir;
    const QString file = dir.filePath("control.xlsx");
    GridExport::toXlsx(grid, file);
    const QJsonArray rows = readBack(kReadXlsx, file).value("rows").toArray();
    // XML 1.0 allows tab and line feed but not the other control characters used here, so \x01,
    // \x1f and \x07 go while \n and \t must survive. The grid has no groups and no footer, hence
    // one heading and three rows.
    EXPECT_EQ(firstCells(rows, 0),
              QStringList({"T", "sin control", "ABC", QString::fromUtf8("línea\nsegunda\tfin")}));
}

TEST(GridExport, XlsReadBackByXlrd)
{
    Fixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath("grid.xls");
    GridExport::toXls(f.grid, file);
    const QJsonObject book = readBack(kReadXls, file);
    EXPECT_EQ(book.value("name").toString(), "Hoja1");
    const QJsonArray rows = book.value("rows").toArray();
    ASSERT_EQ(rows.size(), 9);
    // Row and column count from 0, with the same layout as in the xlsx test; the third index,
    // added at each use, picks a part of the cell as the xls script orders them.
    auto cell = [&](int r, int c) { return rows.at(r).toArray().at(c).toArray(); };
    // ctype: 1 text, 2 number, 3 date, 4 Boolean, 0 empty.
    EXPECT_EQ(cell(0, 1).at(1).toString(), "UNIDAD");
    EXPECT_TRUE(cell(0, 1).at(3).toBool());
    EXPECT_EQ(cell(1, 0).at(1).toString(), "GRUPO : CENTRO (SUMA = 1)");
    EXPECT_TRUE(cell(1, 0).at(3).toBool());
    EXPECT_EQ(cell(2, 0).at(0).toInt(), 3);
    EXPECT_EQ(cell(2, 0).at(1).toString(), "D:2024-05-03T18:45:00");
    EXPECT_EQ(cell(2, 0).at(2).toString(), "dd/mm/yyyy hh:mm");
    EXPECT_EQ(cell(2, 1).at(1).toString(), QString::fromUtf8("camión 12"));
    EXPECT_EQ(cell(5, 2).at(0).toInt(), 2);
    EXPECT_DOUBLE_EQ(cell(5, 2).at(1).toDouble(), 101);
    EXPECT_EQ(cell(5, 2).at(2).toString(), "0.0");
    EXPECT_TRUE(cell(5, 2).at(3).toBool());
    // A check box must arrive as a Boolean cell and not as the number 1; the type tells them
    // apart, since the value reads as 1 either way.
    EXPECT_EQ(cell(5, 3).at(0).toInt(), 4);
    EXPECT_EQ(cell(5, 3).at(1).toInt(), 1);
    EXPECT_EQ(cell(5, 4).at(2).toString(), "\"$ \"0.00");
    EXPECT_EQ(cell(7, 1).at(1).toString(), QString::fromUtf8("Ω-900 <b>&"));
    EXPECT_EQ(cell(7, 5).at(0).toInt(), 0);
    // The count stands under the FECHA column but must be a plain number: with the column's date
    // format xlrd would report type 3.
    EXPECT_EQ(cell(8, 0).at(0).toInt(), 2);
    EXPECT_DOUBLE_EQ(cell(8, 0).at(1).toDouble(), 4);
    EXPECT_DOUBLE_EQ(cell(8, 4).at(1).toDouble(), 39.75);
    // The file stores widths in 1/256 of a character, cut to a whole number, so this can be
    // compared exactly. Column 1 is UNIDAD, 119 pixels wide.
    EXPECT_EQ(book.value("widths").toArray().at(1).toInt(), int(GridExport::widthInCharacters(119) * 256));
}

TEST(XlsWriter, LargeSheetWithLongTextsRoundTrips)
{
    // Enough data for continued string records and more than 109 allocation sectors.
    XlsWriter xls(QStringLiteral("Datos"));
    const int rows = 60000;
    QString longText;
    // Every third character is Ω, outside Latin-1, so the text needs two bytes per character:
    // 18000 bytes, far more than the 8224 that one record of this format can hold. The text in
    // column 1 swaps Ω for z, which leaves 5000 characters that fit in one byte each.
    for (int i = 0; i < 9000; ++i)
        longText += QChar(i % 3 == 0 ? 0x03A9 : 'a' + i % 26);
    const int plain = xls.format({});
    const int money = xls.format({QStringLiteral("#,##0.00"), false, XlsWriter::Align::Right});
    // Asking again for an equal format must return the index already given, so callers can ask per
    // cell without adding formats to the file.
    EXPECT_EQ(xls.format({QStringLiteral("#,##0.00"), false, XlsWriter::Align::Right}), money);
    xls.text(0, 0, longText);
    xls.text(0, 1, longText.left(5000).replace(QChar(0x03A9), QLatin1Char('z')));
    // Cells are written row by row, the order the writer demands. Columns 0 and 1 give each row
    // texts of its own, which makes the string table large, while column 4 repeats one text
    // throughout.
    for (int r = 1; r < rows; ++r) {
        xls.text(r, 0, QStringLiteral("fila %1 con un texto de relleno").arg(r), plain);
        xls.text(r, 1, QStringLiteral("otro texto único %1").arg(r * 7));
        xls.number(r, 2, r * 1.5, money);
        xls.boolean(r, 3, r % 2 == 0);
        xls.text(r, 4, QStringLiteral("repetido"));
        xls.number(r, 5, -r);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("grande.xls");
    xls.save(file);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray head = raw.read(512);
    // Bytes 72 and up of a compound file's header hold, low byte first, the number of extra
    // sectors that list allocation sectors. The header has room for 109 of them; with 512-byte
    // sectors each covers 128 sectors, so the count leaves zero once the file passes about 6.8 MB.
    // A zero here would mean the sheet is too small to reach that path.
    const quint32 difatSectors = quint8(head[72]) | quint8(head[73]) << 8;
    EXPECT_GT(difatSectors, 0u);

    // Two sampled rows are enough and keep the output short. Row 0 holds the long texts, so sheet
    // row 31234 is the one written with r = 31234: its number is 46851 and, r being even, its
    // Boolean is 1. Row 59999 is the last.
    const char *script = R"PY(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
print(json.dumps({'name': s.name, 'nrows': s.nrows, 'ncols': s.ncols,
  'a0': s.cell_value(0, 0), 'b0': s.cell_value(0, 1),
  'mid': [s.cell_value(31234, c) for c in range(6)],
  'last': [s.cell_value(59999, c) for c in range(6)]}))
)PY";
    const QJsonObject got = readBack(script, file);
    EXPECT_EQ(got.value("name").toString(), "Datos");
    EXPECT_EQ(got.value("nrows").toInt(), rows);
    EXPECT_EQ(got.value("ncols").toInt(), 6);
    EXPECT_EQ(got.value("a0").toString(), longText);
    EXPECT_EQ(got.value("b0").toString(), longText.left(5000).replace(QChar(0x03A9), QLatin1Char('z')));
    const QJsonArray mid = got.value("mid").toArray();
    EXPECT_EQ(mid.at(0).toString(), "fila 31234 con un texto de relleno");
    EXPECT_EQ(mid.at(1).toString(), QString::fromUtf8("otro texto único %1").arg(31234 * 7));
    EXPECT_DOUBLE_EQ(mid.at(2).toDouble(), 31234 * 1.5);
    EXPECT_EQ(mid.at(3).toInt(), 1);
    EXPECT_EQ(mid.at(4).toString(), "repetido");
    EXPECT_DOUBLE_EQ(got.value("last").toArray().at(5).toDouble(), -59999);
}

TEST(XlsWriter, LimitsAreRefused)
{
    XlsWriter xls;
    // Indexes count from 0, so MaxRows and MaxColumns are themselves the first values out of
    // range.
    EXPECT_THROW(xls.number(XlsWriter::MaxRows, 0, 1), Exception);
    EXPECT_THROW(xls.number(0, XlsWriter::MaxColumns, 1), Exception);
    xls.number(5, 0, 1);
    EXPECT_THROW(xls.number(4, 0, 1), Exception); // cells go in row order

    // A grid too tall for the format writes nothing.
    QStandardItemModel tall(XlsWriter::MaxRows, 1);
    // No columns are set on this grid, so it takes them from the model. MaxRows data rows plus the
    // heading are one row too many for the sheet.
    tall.setHorizontalHeaderLabels({"N"});
    GridView grid;
    grid.setModel(&tall);
    QTemporaryDir dir;
    const QString file = dir.filePath("alto.xls");
    EXPECT_THROW(GridExport::toXls(grid, file), Exception);
    EXPECT_FALSE(QFile::exists(file));
    // One row fewer (the header takes one) fits.
    tall.removeRow(0);
    // Now the data rows are MaxRows - 1 and the heading brings the total to exactly MaxRows, the
    // most that fits.
    GridExport::toXls(grid, file);
    EXPECT_TRUE(QFile::exists(file));
}

TEST(GridExport, FailedWriteLeavesNoFile)
{
    Fixture f;
    QTemporaryDir dir;
    // The parent directories do not exist, so neither format can create its file.
    const QString file = dir.filePath("no/existe/grid.xlsx");
    EXPECT_THROW(GridExport::toXlsx(f.grid, file), Exception);
    EXPECT_THROW(GridExport::toXls(f.grid, dir.filePath("no/existe/grid.xls")), Exception);
    // Hidden entries are listed too, so a leftover temporary file would also fail the test.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST(GridPrinter, PdfOnA4LandscapeWithEveryGroupAndThePageNumber)
{
    Fixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath("grid.pdf");
    GridPrinter::printToPdf(f.grid, file);
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    // A4 on its side is 841.89 x 595.28 points; the pattern accepts that as well as a rounded 842
    // x 595.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts")))) << info.toStdString();
    // -layout keeps the words of a printed line together, so texts such as the group headings can
    // be searched whole; the final dash sends the text to standard output.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    for (const char *needle : {"REPORTE DE PRUEBA", "UNIDAD", "GRUPO : CENTRO (SUMA = 1)", "GRUPO : SUR (SUMA = 1)",
                               "camión 12", "Ω-900 <b>&", "01/05/2024 08:00", "101.0", "$ 39.75", "Página 1 de 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(needle))) << needle << "\n" << text.toStdString();
    // The filtered row must be missing from the page as well.
    EXPECT_FALSE(text.contains(QStringLiteral("OCULTO")));
}

TEST(GridPrinter, WideGridsRunOntoMorePagesUnlessFitted)
{
    QStandardItemModel wide(3, 12);
    QStringList names;
    for (int c = 0; c < 12; ++c)
        names << QStringLiteral("COLUMNA_%1").arg(c);
    wide.setHorizontalHeaderLabels(names);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 12; ++c)
            wide.setItem(r, c, new QStandardItem(QStringLiteral("v%1_%2").arg(r).arg(c)));
    GridView grid;
    grid.setModel(&wide);
    for (const QString &n : names)
        grid.setColumnWidth(n, 200);
    QTemporaryDir dir;
    // Each call prints to a PDF of its own with a new printer and returns the page count that
    // render() reports. With three short rows, the width alone can add pages.
    auto pages = [&](bool fit, const QString &name) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(name));
        GridPrinter::setupPage(printer);
        GridPrintOptions o;
        o.fitToWidth = fit;
        return GridPrinter::render(GridSheet(grid), printer, o);
    };
    EXPECT_EQ(pages(true, "fit.pdf"), 1);
    const int bands = pages(false, "bands.pdf");
    // A4 landscape less two margins of 12.7 mm leaves 271.6 mm, some 1027 pixels at 96 per inch.
    // Twelve columns of 200 make 2400, so two pages are too few and three are enough.
    EXPECT_EQ(bands, 3); // 2400 screen pixels over about 1030 per page
    const QString text = run(QStringLiteral("pdftotext"), {dir.filePath("bands.pdf"), QStringLiteral("-")});
    // The last row's cell in the last column: finding it shows that the final band was printed
    // too.
    EXPECT_TRUE(text.contains("v2_11"));
    EXPECT_TRUE(text.contains("Página 3 de 3"));
}

TEST(GridPrinter, PageSetup)
{
    QPrinter printer(QPrinter::HighResolution);
    GridPrinter::setupPage(printer);
    const QPageLayout layout = printer.pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    // Half an inch on each side, compared with a tolerance because the layout may round the
    // margins.
    for (double side : {m.left(), m.top(), m.right(), m.bottom()})
        EXPECT_NEAR(side, 12.7, 0.01);
}

TEST(GridPrinter, PreviewGoesThroughItsHandler)
{
    Fixture f;
    int asked = 0;
    // The handler belongs to GridPrinter as a whole, not to one grid, and this one holds
    // references to local variables. Comparing addresses shows that it receives the caller's own
    // grid and not a copy.
    GridPrinter::setPreviewHandler([&](const GridView &grid, const GridPrintOptions &o) {
        ++asked;
        EXPECT_EQ(&grid, &f.grid);
        EXPECT_TRUE(o.fitToWidth);
    });
    GridPrintOptions o;
    o.fitToWidth = true;
    GridPrinter::preview(f.grid, o);
    // Cleared before the test ends: a later preview would otherwise call a handler whose
    // references point at destroyed variables.
    GridPrinter::setPreviewHandler({});
    EXPECT_EQ(asked, 1);
}

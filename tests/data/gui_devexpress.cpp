/*
 * Checks the grid exports and the quick text filter of TDevexpress against exact texts, files and
 * rows. Tests that need data build a Fixture, a GridView over three records chosen for their
 * awkward values: quotes, markup, a line break, a midnight date and missing values. Exports that
 * ask for a file name run under ScriptedFileDialogsScope, where an answer is queued before the
 * call and the request is examined afterwards. The text builders are called directly and their
 * strings compared.
 */
#include "ScriptedFileDialogs.h"
#include "ddevexpress.h"
#include "grid/GridView.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads just the first n bytes, enough to recognise a format. A missing file gives an empty array,
// which matches no signature.
QByteArray head(const QString &file, int n)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

QString readText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList files(const QString &dir)
{
    // Hidden files are listed too, so a leftover temporary file would show. The default order is
    // by name, which the expected lists follow.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

// NOMBRE (text), N (integer), F (date-time), B (Boolean), X (real), FOTO (blob).
struct Fixture {
    // Declared before the grid, so it is destroyed after it and the grid never outlives its model.
    QStandardItemModel model{0, 6};
    GridView grid;

    Fixture()
    {
        model.setHorizontalHeaderLabels({"NOMBRE", "N", "F", "B", "X", "FOTO"});
        // The three records have N = 12, 112 and 5, so sorting by N gives another order than the
        // data's, and a search for 12 can tell an equal number from one that contains it.
        add(QStringLiteral("Pérez, \"Juan\""), 12, QDateTime(QDate(2024, 2, 29), QTime(13, 5)), true, 0.5);
        add(QStringLiteral("A12 <b>&amp;"), 112, QDateTime(QDate(2023, 12, 31), QTime(0, 0)), false, 1234.25);
        add(QStringLiteral("línea\nsegunda"), 5, QDateTime(), false, QVariant());
        grid.setModel(&model);
        GridColumn nombre("NOMBRE", "NOMBRE");
        nombre.hint = QStringLiteral("Nombre del conductor");
        GridColumn foto("FOTO", "FOTO");
        foto.kind = GridColumnKind::Image;
        foto.visible = false;
        // Captions differ from field names for F (FECHA) and X (X 1), which shows which of the two
        // an export writes.
        grid.setColumns({nombre, GridColumn("N", "N"), GridColumn("F", "FECHA", 0, "dd/mm/yyyy hh:nn"),
                         GridColumn("B", "B"), GridColumn("X", "X 1", 0, "0.00"), foto});
    }
    void add(const QString &nombre, int n, const QDateTime &f, bool b, const QVariant &x)
    {
        QList<QStandardItem *> items;
        for (int c = 0; c < 6; ++c)
            items << new QStandardItem;
        // EditRole keeps the typed value, so the grid can tell integers, dates and Booleans from
        // text.
        items[0]->setData(nombre, Qt::EditRole);
        items[1]->setData(n, Qt::EditRole);
        items[2]->setData(f, Qt::EditRole);
        items[3]->setData(b, Qt::EditRole);
        items[4]->setData(x, Qt::EditRole);
        // These bytes are not valid UTF-8, since 0x89 cannot start a character, so the column has
        // no text form.
        items[5]->setData(QByteArray("\x89PNG\r\n\x1a\n", 8), Qt::EditRole);
        model.appendRow(items);
    }
};

} // namespace

TEST(Devexpress, CreationSetsTheDialogs)
{
    TDevexpress dx;
    EXPECT_EQ(dx.SD_excel.Title, "Exportar a Excel");
    EXPECT_EQ(dx.SD_excel.Filter, "Archivos de Excel|*.xlsx");
    // The dialog request carries this as "xlsx", and the "*" of SD_exportar as an empty suffix;
    // the next test checks both.
    EXPECT_EQ(dx.SD_excel.DefaultExt, "*.xlsx");
    EXPECT_EQ(dx.SD_exportar.Title, "Exportar a Excel");
    EXPECT_EQ(dx.SD_exportar.DefaultExt, "*");
    EXPECT_TRUE(dx.SD_exportar.Filter.isEmpty());
}

TEST(Devexpress, ExcelExportsFollowTheSaveDialog)
{
    Fixture f;
    TDevexpress dx;
    ScriptedFileDialogsScope dialogs;
    QTemporaryDir dir;

    // Cancel writes nothing.
    dialogs->cancel();
    // Each export consumes one queued answer, so the cancel is queued again for the second one.
    dx.aExcelnew(&f.grid);
    dialogs->cancel();
    dx.aExcel(&f.grid);
    EXPECT_TRUE(files(dir.path()).isEmpty());
    ASSERT_EQ(dialogs->requests().size(), 2);
    const FileDialogs::SaveRequest &xlsx = dialogs->requests().at(0);
    EXPECT_EQ(xlsx.title, "Exportar a Excel");
    EXPECT_EQ(xlsx.filter, "Archivos de Excel (*.xlsx)");
    EXPECT_EQ(xlsx.defaultSuffix, "xlsx");
    EXPECT_TRUE(dialogs->requests().at(1).filter.isEmpty());
    EXPECT_TRUE(dialogs->requests().at(1).defaultSuffix.isEmpty());

    // The chosen name takes the format's extension.
    dialogs->answer(dir.filePath("reporte.dat"));
    dx.aExcelnew(&f.grid);
    // An .xlsx file is a ZIP archive, which starts with PK. The chosen .dat was replaced, not kept
    // in front of the new extension.
    EXPECT_EQ(head(dir.filePath("reporte.xlsx"), 2), QByteArray("PK"));
    dialogs->answer(dir.filePath("consumo"));
    dx.aExcel(&f.grid);
    // The signature of the binary .xls container, so the content and not just the name is in the
    // old format.
    EXPECT_EQ(head(dir.filePath("consumo.xls"), 8), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_EQ(files(dir.path()), QStringList({"consumo.xls", "reporte.xlsx"}));

    // aExcel2 writes CSV to the last name chosen in SD_exportar, with no dialog.
    const int asked = int(dialogs->requests().size());
    // SD_exportar still holds "consumo" as it was chosen, without .xls, so the CSV becomes a
    // separate file and the second argument has no effect.
    dx.aExcel2(&f.grid, QStringLiteral("ignorado"));
    EXPECT_EQ(dialogs->requests().size(), asked);
    EXPECT_TRUE(readText(dir.filePath("consumo")).startsWith("NOMBRE,N,FECHA,B,X 1,FOTO\n"));
    TDevexpress fresh;
    // A new object has no chosen name to write to, and that raises an error.
    EXPECT_ANY_THROW(fresh.aExcel2(&f.grid, {}));
}

TEST(Devexpress, ExportByKind)
{
    Fixture f;
    TDevexpress dx;
    ScriptedFileDialogsScope dialogs;
    QTemporaryDir dir;
    dialogs->answer(dir.filePath("a.txt"));
    dx.exportGrid(&f.grid, 0);
    dialogs->answer(dir.filePath("b"));
    dx.exportGrid(&f.grid, 1);
    dialogs->answer(dir.filePath("c.htm"));
    dx.exportGrid(&f.grid, 2);
    dialogs->answer(dir.filePath("d.json"));
    dx.exportGrid(&f.grid, 3);
    // A kind outside 0 to 3 does nothing: five calls lead to four dialog requests and four files.
    dx.exportGrid(&f.grid, 7);
    EXPECT_EQ(dialogs->requests().size(), 4);
    EXPECT_EQ(dialogs->requests().at(0).fileName, "*.xls");
    EXPECT_EQ(dialogs->requests().at(1).fileName, "*.html");
    EXPECT_EQ(files(dir.path()), QStringList({"a.xls", "b.html", "c.xml", "d.json"}));
    // The ampersand of the data's own "&amp;" is escaped as well, giving "&amp;amp;", so a reader
    // gets the original text back.
    EXPECT_TRUE(readText(dir.filePath("b.html")).contains("A12 &lt;b&gt;&amp;amp;"));
    // The exported file uses Cell elements, while ExportarCxGridToXml_c names its elements after
    // the captions.
    EXPECT_TRUE(readText(dir.filePath("c.xml")).contains("<Cell>A12 &lt;b&gt;&amp;amp;</Cell>"));
    EXPECT_TRUE(readText(dir.filePath("d.json")).startsWith("{\"RowCount\":3,"));
}

TEST(Devexpress, ChangeFileExt)
{
    EXPECT_EQ(TDevexpress::ChangeFileExt("x", ".xls"), "x.xls");
    // Only the part after the last dot is replaced, so 2024 stays.
    EXPECT_EQ(TDevexpress::ChangeFileExt("x.2024.txt", ".xls"), "x.2024.xls");
    // A dot in a folder name is not an extension; the new one is added at the end.
    EXPECT_EQ(TDevexpress::ChangeFileExt("a/b.c/d", ".xlsx"), "a/b.c/d.xlsx");
    EXPECT_EQ(TDevexpress::ChangeFileExt("dir/x.", ".xls"), "dir/x.xls");
    EXPECT_EQ(TDevexpress::ChangeFileExt("dir/r.xlsx", ".xlsx"), "dir/r.xlsx");
}

TEST(Devexpress, CsvBuildersQuoteAndFormat)
{
    Fixture f;
    TDevexpress dx;
    // Every record of the data, hidden columns included, in the data's order.
    f.grid.setSearchText("A12");
    // Descending N would give 112, 12, 5, yet the text below keeps 12, 112, 5.
    f.grid.sortBy("N", Qt::DescendingOrder);
    const QString csv = dx.ExportarCxGridToCSV_c(&f.grid, QStringLiteral(","));
    // Values are written without the column formats: seconds appear, 0.5 is not padded to 0.50 and
    // a midnight date loses its time. Missing values and the picture are empty fields, and no line
    // break follows the last record.
    EXPECT_EQ(csv, QString::fromUtf8("NOMBRE,N,FECHA,B,X 1,FOTO\n"
                                     "\"Pérez, \"\"Juan\"\"\",12,29/02/2024 13:05:00,True,0.5,\n"
                                     "A12 <b>&amp;,112,31/12/2023,False,1234.25,\n"
                                     "\"línea\nsegunda\",5,,False,,"));
    // A field is quoted for the separator in use, so the same text stays bare when the separator
    // is a comma.
    EXPECT_EQ(TDevexpress::campoCsv("a;b", ";"), "\"a;b\"");
    EXPECT_EQ(TDevexpress::campoCsv("a;b", ","), "a;b");

    // Header hints; with soloFiltrados only the rows shown, in their order; dates as yyyy/mm/dd.
    f.grid.setSearchText(QString());
    // Drops the record with the line break, so splitting by lines is exact: a header and two
    // records. The sort by N set above still holds, which puts 112 before 12.
    f.grid.setRowFilter([](int row) { return row != 2; });
    const QString hint = dx.ExportarCxGridHintToCSV(&f.grid, QStringLiteral(";"), true);
    const QStringList lines = hint.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "NOMBRE (Nombre del conductor);N;FECHA;B;X 1;FOTO");
    EXPECT_EQ(lines.at(1), "\"A12 <b>&amp;\";112;2023/12/31;False;1234.25;"); // the ';' of "&amp;" is quoted
    EXPECT_EQ(lines.at(2), QString::fromUtf8("\"Pérez, \"\"Juan\"\"\";12;2024/02/29;True;0.5;"));
    // Three breaks separate the header and three records, and the one in "línea\nsegunda" makes
    // four.
    EXPECT_EQ(dx.ExportarCxGridHintToCSV(&f.grid, QStringLiteral(";"), false).count('\n'), 4); // the line break inside a quoted field too
}

TEST(Devexpress, HtmlXmlAndJsonBuildersEscape)
{
    Fixture f;
    TDevexpress dx;
    const QString html = dx.ExportarCxGridToHtml_c(&f.grid);
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html><html><head><title>Datos del CxGrid</title></head><body><table><thead><tr>\n<th>NOMBRE</th>\n"));
    EXPECT_TRUE(html.contains("\n<td>A12 &lt;b&gt;&amp;amp;</td>\n"));
    EXPECT_TRUE(html.contains("\n<td>  </td>\n")); // the blob cannot be read as text
    EXPECT_TRUE(html.endsWith("</tr>\n</tbody></table></body></html>"));

    const QString xml = dx.ExportarCxGridToXml_c(&f.grid);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CxGridData>\n<Row>\n"));
    EXPECT_TRUE(xml.contains("\n<NOMBRE>A12 &lt;b&gt;&amp;amp;</NOMBRE>\n"));
    // Element names come from the caption, with the blank of "X 1" turned into an underscore.
    EXPECT_TRUE(xml.contains("\n<X_1>1234.25</X_1>\n"));
    EXPECT_TRUE(xml.contains("\n<FOTO></FOTO>\n"));
    EXPECT_TRUE(xml.endsWith("</Row>\n</CxGridData>"));
    // An XML name cannot start with a digit, hence the leading underscore. The blanks, the
    // brackets and the slash each become one, and the dot is allowed.
    EXPECT_EQ(TDevexpress::nombreXml("1 VEL. (km/h)"), "_1_VEL.__km_h_");
    // An element must have a name, so an empty caption still gives one.
    EXPECT_EQ(TDevexpress::nombreXml(""), "_");

    // One object: the record count, then each record's pairs in turn (names repeat).
    const QString json = dx.ExportarCxGridToJSON_c(&f.grid);
    EXPECT_TRUE(json.startsWith(QString::fromUtf8("{\"RowCount\":3,\"NOMBRE\":\"Pérez, \\\"Juan\\\"\",")))
        << json.toStdString();
    // This is the text as the column format shows it, without the seconds that the CSV has.
    EXPECT_TRUE(json.contains("\"FECHA\":\"29/02/2024 13:05\""));
    EXPECT_TRUE(json.contains("\"X 1\":\"1234.25\""));
    EXPECT_TRUE(json.contains("\"X 1\":\"\"")); // the third record has none
    // Counted in the text, because a parsed object would keep one value per repeated name. The
    // parse below proves just that the syntax is valid.
    EXPECT_EQ(json.count("\"NOMBRE\":"), 3);
    QJsonParseError err;
    EXPECT_TRUE(QJsonDocument::fromJson(json.toUtf8(), &err).isObject()) << err.errorString().toStdString();
    EXPECT_EQ(f.grid.currentSourceRow(), 2); // focus ends on the last record
}

TEST(Devexpress, QuickTextFilter)
{
    Fixture f;
    TDevexpress dx;
    // A window's own AND group stays.
    GridFilterGroup own;
    own.orGroup = false;
    // Holds for records 1 and 2, so it must keep record 0 out of the result even though its N is
    // 12.
    own.conditions = {{"B", GridCondition::Op::Equal, false}};
    f.grid.setFilterGroups({own});
    // Switched off first, to show that the search turns the filter on by itself.
    f.grid.setFilterActive(false);

    dx.FiltrarGridPorTexto(&f.grid, QStringLiteral("12"), {});
    ASSERT_EQ(f.grid.filterGroups().size(), 2);
    EXPECT_TRUE(f.grid.filterActive());
    // The integer column matches 12 exactly (not 112); the text column any text holding 12.
    EXPECT_EQ(f.grid.shownSourceRows(), QList<int>({1}));
    const GridFilterGroup &quick = f.grid.filterGroups().at(1);
    EXPECT_TRUE(quick.orGroup);
    QStringList fields;
    // Writes each condition as field, mark and value, with = for an equal match and ~ for the
    // other operator, so the whole group compares as one list.
    for (const auto &c : quick.conditions)
        fields << c.field + (c.op == GridCondition::Op::Equal ? "=" : "~") + c.value.toString();
    // Booleans are skipped, and so is the hidden picture column.
    EXPECT_EQ(fields, QStringList({"NOMBRE~%12%", "N=12", "F~%12%", "X~%12%"}));

    f.grid.setFilterGroups({});
    dx.FiltrarGridPorTexto(&f.grid, QStringLiteral("12"), {});
    // Without the window's group record 0 comes back through N = 12.
    EXPECT_EQ(f.grid.shownSourceRows(), QList<int>({0, 1}));
    // A second search replaces the first; excluded columns are left out, ignoring case.
    dx.FiltrarGridPorTexto(&f.grid, QStringLiteral("12"), {QStringLiteral("nombre")});
    ASSERT_EQ(f.grid.filterGroups().size(), 1);
    EXPECT_EQ(f.grid.shownSourceRows(), QList<int>({0, 1})); // 12 in N, 12 in the date 31/12/2023
    // The date is matched by its text, 29/02/2024.
    dx.FiltrarGridPorTexto(&f.grid, QStringLiteral("29/02"), {});
    EXPECT_EQ(f.grid.shownSourceRows(), QList<int>({0}));
    dx.FiltrarGridPorTexto(&f.grid, QStringLiteral(" 1234"), {});
    // The leading blank is part of the search, so the text is not found in 1234.25; without it,
    // the next search finds that record.
    EXPECT_EQ(f.grid.shownSourceRows(), QList<int>({})); // untrimmed text
    dx.FiltrarGridPorTexto(&f.grid, QStringLiteral("1234"), {});
    EXPECT_EQ(f.grid.shownSourceRows(), QList<int>({1}));

    // Blanks remove the quick-search group and, with nothing left, the filter.
    dx.FiltrarGridPorTexto(&f.grid, QStringLiteral("   "), {});
    EXPECT_TRUE(f.grid.filterGroups().isEmpty());
    EXPECT_FALSE(f.grid.filterActive());
    EXPECT_EQ(f.grid.rowCount(), 3);
}

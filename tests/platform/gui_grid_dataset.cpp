// The grid over the dataset model, as the windows bind it.
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridExport.h"
#include "grid/GridView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The dataset side of the binding: an in-memory table with a DataSetModel over it, which each test
// hands to a GridView of its own. Rows enter through add(), edits go straight to the table, and
// the tests then read the grid to see what the change did. The model is built on a pointer to the
// table, so the table is declared first. The tests declare this fixture before the grid, so the
// grid is destroyed before the model it shows.
struct Registro {
    MemTable table{QStringLiteral("VT_prueba")};
    DataSetModel model{&table};

    Registro()
    {
        table.addField("ID", FieldType::String, 20);
        table.addField("GRUPO", FieldType::String, 30).setDisplayLabel("Grupo de la unidad");
        table.addField("VELOCIDAD", FieldType::Float).setDisplayLabel("VEL.");
        table.addField("COSTO", FieldType::Float);
        table.addField("FECHA", FieldType::DateTime);
        table.open();
    }
    // Every row gets the same date, 1 June 2024 at 10:00, so the tests know the FECHA text without
    // passing a date in.
    void add(const char *id, const char *grupo, double vel, double costo)
    {
        table.appendRecord({QString::fromLatin1(id), QString::fromLatin1(grupo), vel, costo,
                            QDateTime(QDate(2024, 6, 1), QTime(10, 0))});
    }
};

// GRUPO has no caption here although its field carries a display label; the group headings
// expected below start with GRUPO, not with that label.
QList<GridColumn> columns()
{
    return {GridColumn("ID", "UNIDAD"), GridColumn("GRUPO"), GridColumn("VELOCIDAD", "VEL", 50, "0.0"),
            GridColumn("COSTO", "COSTO", 60, "$ 0.00"), GridColumn("FECHA", "FECHA", 110, "dd/mm/yyyy hh:nn")};
}

} // namespace

TEST(GridOnDataSet, BindsFieldsByNameAndFollowsTheRows)
{
    Registro r;
    r.add("A1", "NORTE", 10, 1.5);
    r.add("B2", "SUR", 80, 2);
    r.add("C3", "NORTE", 101, 3.25);
    GridView grid;
    grid.setModel(&r.model);
    grid.setColumns(columns());
    // The labels differ from the field names; the columns still find their fields.
    EXPECT_EQ(grid.sourceColumn("GRUPO"), 1);
    // The lookup ignores case: velocidad finds the field declared as VELOCIDAD.
    EXPECT_EQ(grid.sourceColumn("velocidad"), 2);
    EXPECT_EQ(grid.cellText(2, *grid.column("VELOCIDAD")), "101.0");
    EXPECT_EQ(grid.fieldType("COSTO"), QMetaType::Double);

    grid.setGroupBy({"GRUPO"});
    grid.setGroupSummaries({{"COSTO", GridSummaryKind::Sum, "$ 0.00"}});
    grid.setFooterSummaries({{"ID", GridSummaryKind::Count}});
    GridGroupModel *g = grid.groupModel();
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->index(0, 0).data().toString(), "GRUPO : NORTE ($ 4.75)");

    // A live post moves the row to its new group; appends and removals show at once.
    QSignalSpy moved(&grid, &GridView::currentRowChanged);
    // Source rows count from 0 and record numbers from 1, so row 2 is C3 while setRecNo(1) is A1.
    // Following the cursor is not switched on in this test, and the grid's row stays at 2 when the
    // dataset moves to A1.
    grid.setCurrentSourceRow(2);
    r.table.setRecNo(1);
    r.table.edit();
    r.table.field("GRUPO").setValue("SUR");
    r.table.post();
    // A1 takes its 1.50 out of NORTE (4.75 - 1.50 = 3.25) and adds it to the 2.00 of B2 in SUR
    // (3.50).
    EXPECT_EQ(g->index(0, 0).data().toString(), "GRUPO : NORTE ($ 3.25)");
    EXPECT_EQ(g->index(1, 0).data().toString(), "GRUPO : SUR ($ 3.50)");
    EXPECT_EQ(grid.currentSourceRow(), 2);
    r.add("D4", "ESTE", 0, 10);
    EXPECT_EQ(g->rowCount(), 3);
    EXPECT_EQ(grid.footerText("ID"), "4");
    // Record 2 is B2. SUR keeps its group afterwards because A1 was moved there.
    r.table.setRecNo(2);
    r.table.remove();
    EXPECT_EQ(grid.footerText("ID"), "3");
    EXPECT_EQ(grid.currentSourceRow(), 1); // C3 moved up one row
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toInt(), 1);

    // Controls disabled while a window fills the table: the grid catches up when they return.
    r.table.disableControls();
    // The 50 rows share one new group: 3 + 50 = 53 rows, and OESTE joins ESTE, NORTE and SUR as
    // the fourth.
    for (int i = 0; i < 50; ++i)
        r.add("X", "OESTE", i, 1);
    r.table.enableControls();
    EXPECT_EQ(grid.rowCount(), 53);
    EXPECT_EQ(g->rowCount(), 4);
}

TEST(GridOnDataSet, AnEmptyTableThatFillsLater)
{
    Registro r;
    GridView grid;
    grid.setModel(&r.model);
    grid.setColumns(columns());
    // Grouping is set while the table has no rows, so the two groups must come from the appends
    // that follow.
    grid.setGroupBy({"GRUPO"});
    r.add("A1", "NORTE", 10, 1.5);
    r.add("B2", "SUR", 80, 2);
    EXPECT_EQ(grid.sourceColumn("GRUPO"), 1);
    EXPECT_TRUE(grid.grouped());
    EXPECT_EQ(grid.groupModel()->rowCount(), 2);
    QTemporaryDir dir;
    GridExport::toXlsx(grid, dir.filePath("t.xlsx"));
    EXPECT_TRUE(QFile::exists(dir.filePath("t.xlsx")));
}

TEST(GridOnDataSet, FieldDisplayFormatsReachCellsGroupsFootersAndExports)
{
    Registro r;
    r.table.field("COSTO").setDisplayFormat("#,##0.00");
    r.table.field("FECHA").setDisplayFormat("dd/mm/yyyy hh:nn");
    r.add("A1", "NORTE", 10, 1234.5);
    r.add("B2", "NORTE", 80, 2000);
    GridView grid;
    grid.setModel(&r.model);
    // No column formats: the fields' own apply; a column's own format wins.
    grid.setColumns({GridColumn("ID"), GridColumn("GRUPO"), GridColumn("VELOCIDAD", "VEL", 50, "0.0"),
                     GridColumn("COSTO"), GridColumn("FECHA")});
    // Set after the columns are in place, and the column's 0.0 still decides: 80 shows as 80.0,
    // not 80.000.
    r.table.field("VELOCIDAD").setDisplayFormat("0.000");
    EXPECT_EQ(grid.cellText(0, *grid.column("COSTO")), "1,234.50");
    EXPECT_EQ(grid.cellText(0, *grid.column("FECHA")), "01/06/2024 10:00");
    EXPECT_EQ(grid.cellText(1, *grid.column("VELOCIDAD")), "80.0");
    grid.setGroupBy({"GRUPO"});
    grid.setGroupSummaries({{"COSTO", GridSummaryKind::Sum}});
    grid.setFooterSummaries({{"COSTO", GridSummaryKind::Sum}, {"FECHA", GridSummaryKind::Max},
                             {"ID", GridSummaryKind::Count}});
    // The summary names no format, so the sum takes the one of its field: 1234.5 + 2000 shows as
    // 3,234.50.
    EXPECT_EQ(grid.groupModel()->index(0, 0).data().toString(), "GRUPO : NORTE (3,234.50)");
    EXPECT_EQ(grid.footerText("COSTO"), "3,234.50");
    EXPECT_EQ(grid.footerText("FECHA"), "01/06/2024 10:00");
    EXPECT_EQ(grid.footerText("ID"), "2");

    QTemporaryDir dir;
    const QString file = dir.filePath("formatos.xlsx");
    GridExport::toXlsx(grid, file);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import json, sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                             "print(json.dumps([[str(c.value), c.number_format] for c in ws[3]] + "
                             "[[str(c.value), c.number_format] for c in ws[ws.max_row]]))"),
              file});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonArray cells = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    // Row 3: the first data row (after the header and the group row); then the footer.
    ASSERT_EQ(cells.size(), 8);
    // GRUPO is grouped and gets no column of its own, which leaves ID, VELOCIDAD, COSTO and FECHA.
    // Cells 0 to 3 are the data row and 4 to 7 the footer, so COSTO is at 2 and again at 4 + 2.
    EXPECT_EQ(cells.at(2).toArray().at(0).toString(), "1234.5");
    EXPECT_EQ(cells.at(2).toArray().at(1).toString(), "#,##0.00");
    // Minutes are nn in the grid's format and mm in the spreadsheet's.
    EXPECT_EQ(cells.at(3).toArray().at(1).toString(), "dd/mm/yyyy hh:mm");
    EXPECT_EQ(cells.at(4 + 2).toArray().at(0).toString(), "3234.5");
    EXPECT_EQ(cells.at(4 + 2).toArray().at(1).toString(), "#,##0.00");
}

/*
 * Checks a grid from its source model to what the user sees, over five fixed rows held in a
 * standard item model. Source rows pass through the filter model (search text, filter groups, row
 * filter, sorting) and, when grouping is on, through a group model on top of it; the table, card
 * and record views show the result. The tests change the grid or the source model and then compare
 * source row numbers, texts, widths or painted pixels. Expected values are worked out by hand from
 * the rows of devices(), so a change to that data breaks them.
 */
#include "grid/GridFilterModel.h"
#include "grid/GridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// FECHA, GRUPO, DISPOSITIVO, VEL, ACC, COSTO; rows in a deliberate source order.
std::unique_ptr<QStandardItemModel> devices()
{
    // The model starts with no rows and six columns. The tests address cells by these column
    // positions, for example 3 for VEL and 5 for COSTO.
    auto m = std::make_unique<QStandardItemModel>(0, 6);
    m->setHorizontalHeaderLabels({"FECHA", "GRUPO", "DISPOSITIVO", "VEL", "ACC", "COSTO"});
    struct Row {
        QDateTime fecha;
        const char *grupo;
        const char *disp;
        double vel;
        bool acc;
        double costo;
    };
    // Two rows each for NORTE and SUR and one for CENTRO, interleaved so that grouping has to
    // reorder them. The dates rise with the row number, which makes a descending sort on FECHA the
    // exact reverse of the source order.
    const Row rows[] = {
        {QDateTime(QDate(2024, 5, 1), QTime(8, 0)), "NORTE", "ABC-123", 45.5, true, 10},
        {QDateTime(QDate(2024, 5, 1), QTime(9, 30)), "SUR", "XYZ-900", 0, false, 2.5},
        {QDateTime(QDate(2024, 5, 2), QTime(7, 15)), "NORTE", "QWE-777", 101, true, 20},
        {QDateTime(QDate(2024, 5, 3), QTime(18, 45)), "CENTRO", "camion 12", 12, true, 7.25},
        {QDateTime(QDate(2024, 5, 3), QTime(19, 0)), "SUR", "MOTO-3", 60, false, 0},
    };
    for (const Row &r : rows) {
        QList<QStandardItem *> items;
        for (int c = 0; c < 6; ++c)
            items << new QStandardItem;
        // Values go in typed, as date, double or bool, so that formats, sums and sorting work on
        // values and not on text. QStandardItem keeps one value for the edit and display roles.
        items[0]->setData(r.fecha, Qt::EditRole);
        items[1]->setData(QString::fromUtf8(r.grupo), Qt::EditRole);
        items[2]->setData(QString::fromUtf8(r.disp), Qt::EditRole);
        items[3]->setData(r.vel, Qt::EditRole);
        items[4]->setData(r.acc, Qt::EditRole);
        items[5]->setData(r.costo, Qt::EditRole);
        // The model takes ownership of the items here.
        m->appendRow(items);
    }
    return m;
}

QList<GridColumn> standardColumns()
{
    // The lower-case field name is deliberate: it must still bind to the model's FECHA header.
    // Likewise UNIDAD is a caption that differs from its field, DISPOSITIVO, so tests can tell
    // lookup by field from the shown title.
    GridColumn fecha{"fecha", "FECHA", 120, "dd/mm/yyyy hh:nn"};
    GridColumn grupo{"GRUPO", "GRUPO"};
    GridColumn disp{"DISPOSITIVO", "UNIDAD", 119};
    GridColumn vel{"VEL", "VEL.", 60, "0.0"};
    GridColumn acc{"ACC", "ACC"};
    acc.kind = GridColumnKind::CheckBox;
    GridColumn costo{"COSTO", "COSTO", 80, "$ 0.00"};
    return {fecha, grupo, disp, vel, acc, costo};
}

QStringList captions(const QList<GridColumn> &cols)
{
    QStringList out;
    for (const auto &c : cols)
        out << c.title();
    return out;
}

// Reads the top-level group rows only, in shown order. Nested groups have to be reached through
// their parent index.
QStringList groupTexts(const GridView &g)
{
    QStringList out;
    GridGroupModel *m = g.groupModel();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    return out;
}

} // namespace

TEST(GridView, ColumnsBindByFieldNameAndShowCaptions)
{
    auto model = devices();
    GridView grid;
    grid.setModel(model.get());
    grid.setColumns(standardColumns());
    EXPECT_EQ(grid.sourceColumn("FECHA"), 0);
    // Field lookup ignores case, and the result is the column's position in the model.
    EXPECT_EQ(grid.sourceColumn("costo"), 5);
    EXPECT_EQ(captions(grid.visibleColumns()), QStringList({"FECHA", "GRUPO", "UNIDAD", "VEL.", "ACC", "COSTO"}));
    QHeaderView *h = grid.tableView()->header();
    // The view's model answers with the grid's caption, UNIDAD, where the source header says
    // DISPOSITIVO.
    EXPECT_EQ(grid.tableView()->model()->headerData(2, Qt::Horizontal).toString(), "UNIDAD");
    EXPECT_EQ(h->sectionSize(2), 119);

    // Formats, check boxes and missing fields.
    const GridColumn *fecha = grid.column("FECHA");
    ASSERT_NE(fecha, nullptr);
    EXPECT_EQ(grid.cellText(0, *fecha), "01/05/2024 08:00");
    // The format 0.0 adds the decimal to the whole value 101.
    EXPECT_EQ(grid.cellText(2, *grid.column("VEL")), "101.0");
    EXPECT_EQ(grid.cellValue(1, *grid.column("ACC")), QVariant(false));
    // A field absent from the model gives -1, not an error.
    EXPECT_EQ(grid.sourceColumn("NO_EXISTE"), -1);

    // Hiding, reordering by the user, and a column the model lacks.
    grid.setColumnVisible("grupo", false);
    // moveSection takes visual positions, while 5 is COSTO's logical index, so it is translated
    // first. The visible columns then have to follow the header's visual order, with COSTO in
    // front.
    h->moveSection(h->visualIndex(5), 0);
    EXPECT_EQ(captions(grid.visibleColumns()), QStringList({"COSTO", "FECHA", "UNIDAD", "VEL.", "ACC"}));
    // The column is accepted but stays out of the visible ones, since the model has no such field
    // to fill it.
    grid.addColumn(GridColumn{"NO_EXISTE", "X"});
    EXPECT_FALSE(captions(grid.visibleColumns()).contains("X"));
}

TEST(GridView, WithoutColumnsShowsEveryModelColumn)
{
    auto model = devices();
    GridView grid;
    grid.setModel(model.get());
    EXPECT_EQ(captions(grid.visibleColumns()), QStringList({"FECHA", "GRUPO", "DISPOSITIVO", "VEL", "ACC", "COSTO"}));
    EXPECT_EQ(grid.rowCount(), 5);
}

TEST(GridView, GroupRowsInValueOrderWithSummaries)
{
    auto model = devices();
    GridView grid;
    grid.setModel(model.get());
    grid.setColumns(standardColumns());
    grid.setGroupBy({"GRUPO"});
    // The third value is the format: the count of 2 under "SUMA = 0" reads "SUMA = 2". Summaries
    // appear in the group row in the order given here, joined by a comma.
    grid.setGroupSummaries({{"DISPOSITIVO", GridSummaryKind::Count, "SUMA = 0"},
                            {"COSTO", GridSummaryKind::Sum, "$ 0.00"}});
    ASSERT_TRUE(grid.grouped());
    // Groups come in value order, CENTRO, NORTE, SUR, although NORTE is first in the source. NORTE
    // adds rows 0 and 2: 10 + 20 = 30.
    EXPECT_EQ(groupTexts(grid), QStringList({"GRUPO : CENTRO (SUMA = 1, $ 7.25)", "GRUPO : NORTE (SUMA = 2, $ 30.00)",
                                             "GRUPO : SUR (SUMA = 2, $ 2.50)"}));
    // The grouping column leaves the table; rows keep their source order inside a group.
    EXPECT_FALSE(captions(grid.visibleColumns()).contains("GRUPO"));
    EXPECT_TRUE(grid.tableView()->header()->isSectionHidden(1));
    // CENTRO holds row 3, NORTE rows 0 and 2, SUR rows 1 and 4. Group rows have no source row and
    // are left out of the list.
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({3, 0, 2, 1, 4}));
    // Groups start expanded.
    EXPECT_TRUE(grid.tableView()->isExpanded(grid.groupModel()->index(1, 0)));
    // The first column grows by the group indent; its width as exported stays its own.
    QHeaderView *h = grid.tableView()->header();
    // One grouping level adds two indents to the first section: one for the group level and one
    // more for the data rows below it. columnWidth() reports the width without them.
    EXPECT_EQ(h->sectionSize(0), 120 + 2 * grid.tableView()->indentation());
    EXPECT_EQ(grid.columnWidth("FECHA"), 120);

    // Two levels; group rows are found again from their data rows.
    grid.setGroupBy({"GRUPO", "ACC"});
    GridGroupModel *gm = grid.groupModel();
    const QModelIndex sur = gm->index(2, 0);
    // Both SUR rows have ACC false, so SUR has a single child group, whose COSTO sum is 2.5 + 0.
    ASSERT_EQ(gm->rowCount(sur), 1);
    EXPECT_EQ(gm->index(0, 0, sur).data().toString(), "ACC : False (SUMA = 2, $ 2.50)");
    // A source index is mapped in two steps, first through the filter model and then through the
    // group model. Skipping the first would hand the group model an index that belongs to another
    // model.
    const QModelIndex moto = gm->mapFromSource(grid.filterModel()->mapFromSource(model->index(4, 2)));
    // With two levels, the first parent is the ACC group and the second is the GRUPO one.
    EXPECT_EQ(moto.parent().parent(), sur);
    EXPECT_EQ(grid.sourceIndex(moto), model->index(4, 2));

    // Two levels make three indents. Removing the grouping must take them all off again, back to
    // 120.
    EXPECT_EQ(h->sectionSize(0), 120 + 3 * grid.tableView()->indentation());
    grid.setGroupBy({});
    EXPECT_EQ(h->sectionSize(0), 120);
    EXPECT_FALSE(grid.grouped());
    // Without grouping the view sits directly on the filter model, so code that maps view indexes
    // must not assume the group model is in between.
    EXPECT_EQ(grid.tableView()->model(), grid.filterModel());
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({0, 1, 2, 3, 4}));
}

TEST(GridView, FooterFollowsTheShownRows)
{
    auto model = devices();
    GridView grid;
    grid.setModel(model.get());
    grid.setColumns(standardColumns());
    grid.setFooterSummaries({{"FECHA", GridSummaryKind::Count, {}},
                             {"COSTO", GridSummaryKind::Sum, "$ 0.00"},
                             {"VEL", GridSummaryKind::Average, "0.00"},
                             {"VEL", GridSummaryKind::Max, "0"}});
    // Setting summaries is enough to show the footer; no separate call is made here.
    EXPECT_TRUE(grid.footerVisible());
    EXPECT_EQ(grid.footerText("FECHA"), "5");
    EXPECT_EQ(grid.footerText("COSTO"), "$ 39.75");
    // VEL has two summaries, shown in one text with two spaces between them: the average 218.5 / 5
    // = 43.70, then the maximum, 101.
    EXPECT_EQ(grid.footerText("VEL"), "43.70  101");
    grid.setSearchText("norte");
    // Only the two NORTE rows are left, so the count falls from 5 to 2 and the sum to 10 + 20.
    EXPECT_EQ(grid.footerText("FECHA"), "2");
    EXPECT_EQ(grid.footerText("COSTO"), "$ 30.00");
    // A live change reaches the footer.
    model->item(0, 5)->setData(15.0, Qt::EditRole);
    // Row 0 goes from 10 to 15 while the search is still on: 15 + 20 = 35.
    EXPECT_EQ(grid.footerText("COSTO"), "$ 35.00");
    grid.setSearchText("nadie");
    // With no rows shown the count is still 0, but average and maximum have no value and leave the
    // text empty.
    EXPECT_EQ(grid.footerText("FECHA"), "0");
    EXPECT_EQ(grid.footerText("VEL"), "");
}

TEST(GridView, SearchFilterGroupsAndRowFilter)
{
    auto model = devices();
    GridView grid;
    grid.setModel(model.get());
    grid.setColumns(standardColumns());
    grid.setColumnVisible("GRUPO", false);

    grid.setSearchText("CAMION");
    // The search ignores case: the cell holds "camion 12".
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({3}));
    // Hidden columns are not searched.
    grid.setSearchText("sur");
    // Rows 1 and 4 are SUR, but GRUPO is hidden, so nothing matches.
    EXPECT_EQ(grid.rowCount(), 0);
    // A search text of blanks counts as no search.
    grid.setSearchText("  ");
    EXPECT_EQ(grid.rowCount(), 5);

    GridFilterGroup any;
    any.orGroup = true;
    // Either condition is enough: row 1 passes by XYZ-900, which contains "-9", and row 4 by its
    // VEL of 60.
    any.conditions = {{"DISPOSITIVO", GridCondition::Op::Like, "%-9%"}, {"VEL", GridCondition::Op::Equal, 60}};
    grid.setFilterGroups({any});
    EXPECT_EQ(grid.rowCount(), 5); // groups apply only once the filter is active
    grid.setFilterActive(true);
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({1, 4}));
    GridFilterGroup all;
    all.orGroup = false;
    all.conditions = {{"GRUPO", GridCondition::Op::Like, "s%"}, {"ACC", GridCondition::Op::Equal, false}};
    // A row has to pass both groups. The pattern s% matches SUR whatever its case, and rows 1 and
    // 4 also have ACC false, so the result stays the same.
    grid.setFilterGroups({any, all});
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({1, 4}));
    // The row filter gets source row numbers and is combined with the filter groups.
    grid.setRowFilter([](int row) { return row != 1; });
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({4}));
    grid.setFilterActive(false);
    // Turning the filter off suspends the groups only; the row filter still drops row 1.
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({0, 2, 3, 4}));
}

TEST(GridView, SortingByValueWithEmptyValuesFirst)
{
    auto model = devices();
    // An empty value, to be told apart from row 1, whose VEL is a real 0.
    model->item(3, 3)->setData(QVariant(), Qt::EditRole);
    GridView grid;
    grid.setModel(model.get());
    grid.setColumns(standardColumns());
    grid.sortBy("VEL", Qt::AscendingOrder);
    // Empty (row 3), then 0, 45.5, 60 and 101. Descending is the exact reverse, with the empty
    // value last.
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({3, 1, 0, 4, 2}));
    grid.sortBy("vel", Qt::DescendingOrder);
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({2, 4, 0, 1, 3}));
    grid.sortBy("FECHA", Qt::DescendingOrder);
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({4, 3, 2, 1, 0}));
    grid.clearSorting();
    EXPECT_EQ(grid.shownSourceRows(), QList<int>({0, 1, 2, 3, 4}));
}

TEST(GridView, LiveChangesKeepGroupsCurrentRowAndSelection)
{
    auto model = devices();
    GridView grid;
    grid.setModel(model.get());
    grid.setColumns(standardColumns());
    grid.setGroupBy({"GRUPO"});
    grid.setMultiSelect(true);
    QSignalSpy moved(&grid, &GridView::currentRowChanged);
    grid.setCurrentSourceRow(2);
    EXPECT_EQ(grid.currentSourceRow(), 2);
    ASSERT_EQ(moved.count(), 1);
    // takeFirst() also empties the spy, so the later counts start again from zero.
    EXPECT_EQ(moved.takeFirst().at(0).toInt(), 2);
    grid.selectSourceRows({0, 2});
    EXPECT_EQ(grid.selectedSourceRows(), QList<int>({0, 2}));

    QTreeView *t = grid.tableView();
    t->collapse(grid.groupModel()->index(2, 0)); // SUR

    // A value outside the grouping column changes in place.
    QSignalSpy resets(grid.groupModel(), &QAbstractItemModel::modelReset);
    model->item(0, 3)->setData(50.0, Qt::EditRole);
    // A group model reset would make the view lose its expansion and selection, so a change that
    // moves no row between groups must not cause one.
    EXPECT_EQ(resets.count(), 0);

    // A new group value regroups, keeping collapsed groups, the current row and the selection.
    model->item(3, 1)->setData(QStringLiteral("ESTE"), Qt::EditRole);
    // Row 3 moves from CENTRO to ESTE, which changes the set of groups and so costs exactly one
    // reset.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(groupTexts(grid), QStringList({"GRUPO : ESTE", "GRUPO : NORTE", "GRUPO : SUR"}));
    // SUR is still at index 2 and still collapsed after the reset, while the new ESTE group starts
    // expanded.
    EXPECT_FALSE(t->isExpanded(grid.groupModel()->index(2, 0)));
    EXPECT_TRUE(t->isExpanded(grid.groupModel()->index(0, 0)));
    EXPECT_EQ(grid.currentSourceRow(), 2);
    EXPECT_EQ(grid.selectedSourceRows(), QList<int>({0, 2}));
    // The current record is the same before and after the regrouping, so no signal goes out.
    EXPECT_EQ(moved.count(), 0);

    // Rows added and removed at the source.
    QList<QStandardItem *> items;
    for (int c = 0; c < 6; ++c)
        items << new QStandardItem;
    // Only GRUPO is filled. AAA sorts before ESTE, so its group has to come first.
    items[1]->setData(QStringLiteral("AAA"), Qt::EditRole);
    model->appendRow(items);
    EXPECT_EQ(groupTexts(grid).first(), "GRUPO : AAA");
    model->removeRow(0);
    EXPECT_EQ(grid.currentSourceRow(), 1); // the same record, one row up
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(grid.shownSourceRows().size(), 5);
    // Of the selected rows 0 and 2, the first was removed and the second is now row 1.
    EXPECT_EQ(grid.selectedSourceRows(), QList<int>({1}));

    // The current row filtered away.
    grid.setRowFilter([](int row) { return row != 1; });
    // No neighbour takes over when the current row is filtered out: the grid reports -1 and
    // signals it once.
    EXPECT_EQ(grid.currentSourceRow(), -1);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.takeFirst().at(0).toInt(), -1);
}

TEST(GridView, StyleHookPaintsCellsAndKnowsTheSelection)
{
    auto model = devices();
    GridView grid;
    grid.resize(900, 300);
    grid.setModel(model.get());
    grid.setColumns(standardColumns());
    QList<GridCell> asked;
    // The hook records each cell it is asked about and colours COSTO by source row, darker when
    // selected, so both its input and its painted effect can be checked.
    grid.setCellStyleHook([&](const GridCell &cell, GridCellStyle &style) {
        asked << cell;
        if (cell.field == "COSTO") {
            const QColor base = cell.sourceRow == 1 ? QColor(0xC0, 0xC0, 0xFF) : QColor(0xC0, 0xFF, 0xC0);
            style.background = cell.selected ? base.darker(130) : base;
            style.bold = cell.selected;
        }
    });
    grid.setCurrentSourceRow(1);
    grid.show();
    QApplication::processEvents();
    // Taken after the events are processed; grabbing paints the viewport, which calls the hook for
    // the visible cells.
    const QImage shot = grid.tableView()->viewport()->grab().toImage();
    QTreeView *t = grid.tableView();
    auto pixel = [&](int row) {
        const QRect r = t->visualRect(t->model()->index(row, 5));
        // Three pixels inside the left edge, at mid-height, aims at the background and not the
        // text. The mask drops the alpha byte before comparing.
        return shot.pixel(r.left() + 3, r.center().y()) & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(0), QColor(0xC0, 0xFF, 0xC0).rgb() & 0xFFFFFF);
    EXPECT_EQ(pixel(1), QColor(0xC0, 0xC0, 0xFF).darker(130).rgb() & 0xFFFFFF);
    bool selectedAsked = false;
    for (const GridCell &c : asked) {
        if (c.sourceRow == 1 && c.field == "COSTO" && c.selected && c.focused)
            selectedAsked = true;
        // Each cell asked about, in whatever column, must be marked selected exactly when it
        // belongs to row 1.
        EXPECT_EQ(c.selected, c.sourceRow == 1) << c.sourceRow;
    }
    EXPECT_TRUE(selectedAsked);
    // The same hook colours the exported cells (no selection there).
    GridCell cell;
    cell.sourceRow = 1;
    cell.field = "COSTO";
    cell.sourceIndex = model->index(1, 5);
    // The cell built by hand keeps its default unselected state, so the plain colour comes back
    // without the darkening.
    EXPECT_EQ(grid.cellStyle(cell).background, QColor(0xC0, 0xC0, 0xFF));
}

TEST(GridView, CardAndRecordViews)
{
    auto model = devices();
    GridView grid;
    grid.setModel(model.get());
    grid.setColumns(standardColumns());
    grid.setSearchText("o");
    grid.setMode(GridView::Mode::Cards);
    // The cards show the same filtered rows as the table.
    EXPECT_EQ(grid.cardView()->model()->rowCount(), grid.rowCount());

    grid.setMode(GridView::Mode::Record);
    grid.setRecordCaptionWidth(209);
    grid.setCurrentSourceRow(3);
    QAbstractItemModel *rec = grid.recordView()->model();
    // The record view turns the current row on its side: one model row per column, captions in the
    // vertical header and values in column 0.
    ASSERT_EQ(rec->rowCount(), 6);
    EXPECT_EQ(rec->headerData(2, Qt::Vertical).toString(), "UNIDAD");
    EXPECT_EQ(rec->index(2, 0).data().toString(), "camion 12");
    EXPECT_EQ(rec->index(5, 0).data().toString(), "$ 7.25");
    EXPECT_EQ(grid.recordView()->verticalHeader()->width(), 209);

    // Editing in the record view writes the source row.
    grid.setEditable(true);
    // Record row 2 is the DISPOSITIVO column, so the write must land in source row 3, column 2.
    // The new text still contains an "o" and stays within the search.
    EXPECT_TRUE(rec->setData(rec->index(2, 0), QStringLiteral("CAMION 12"), Qt::EditRole));
    EXPECT_EQ(model->item(3, 2)->data(Qt::EditRole).toString(), "CAMION 12");
    model->item(3, 5)->setData(8.0, Qt::EditRole);
    // A change at the source shows up in the record view at once, through the column's format.
    EXPECT_EQ(rec->index(5, 0).data().toString(), "$ 8.00");
}

TEST(GridView, FittedListKeepsItsNarrowColumnAndWrappedRowsShowAllTheirLines)
{
    // A side list: a 12-pixel colour mark and a text that wraps at the width left to it.
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({"COLOR", "ALERTA"});
    const QString largo = "CORTE DE ENERGIA EXTERNA DEL EQUIPO PRINCIPAL\nCAMION HINO 500 - REPARTO 09\nFECHA:19/12/2026 10:09:09";
    model.appendRow({new QStandardItem("255"), new QStandardItem(largo)});
    model.appendRow({new QStandardItem("255"), new QStandardItem("BOTON SOS")});
    GridView grid;
    grid.setModel(&model);
    GridColumn color("COLOR", QString(), 12);
    color.kind = GridColumnKind::ColorSwatch;
    grid.setColumns({color, GridColumn("ALERTA")});
    grid.setRowAutoHeight(true);
    // The columns share the 200 pixels of the grid: the mark keeps its 12 and the text column
    // takes what is left.
    grid.setFitToWidth(true);
    grid.resize(200, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTreeView *v = grid.tableView();
    QApplication::processEvents();
    EXPECT_EQ(v->header()->sectionSize(0), 12);
    EXPECT_GT(v->header()->sectionSize(1), 150);
    // The first line cannot fit in the text column, so the row takes more than its three lines.
    const int linea = v->fontMetrics().lineSpacing();
    const int alto = v->visualRect(grid.filterModel()->mapFromSource(model.index(0, 1))).height();
    // The text has three lines of its own and the first has to wrap, which gives at least four.
    EXPECT_GE(alto, 4 * linea) << alto << " px for lines of " << linea;
    const int corto = v->visualRect(grid.filterModel()->mapFromSource(model.index(1, 1))).height();
    EXPECT_LT(corto, 2 * linea);

    // Narrower still: the same row grows.
    grid.resize(120, 400);
    // The new row heights may be worked out only after the resize, so the event loop gets time to
    // run before measuring.
    QTest::qWait(20);
    QApplication::processEvents();
    EXPECT_GT(v->visualRect(grid.filterModel()->mapFromSource(model.index(0, 1))).height(), alto);
}

TEST(GridView, AColumnIsAtLeastAsWideAsItsCaption)
{
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({"KMS", "TIEMPO"});
    model.appendRow({new QStandardItem("12"), new QStandardItem("01:00")});
    GridView grid;
    grid.setModel(&model);
    grid.setColumns({GridColumn("KMS", "KMS. EVENTOS", 40), GridColumn("TIEMPO", "T", 60)});
    QHeaderView *h = grid.tableView()->header();
    // The 40 pixels asked for are too few for this caption, so the section grows past the text's
    // width. The one-letter caption fits, and its column keeps its 60.
    EXPECT_GT(h->sectionSize(0), h->fontMetrics().horizontalAdvance("KMS. EVENTOS"));
    EXPECT_EQ(h->sectionSize(1), 60);
}

// What a grid shows as it opens and fills: its own captions before its query brings its fields,
// rows one line high again once its columns are fitted to their texts.
#include "grid/GridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Captions of the shown header sections, left to right.
QStringList shownCaptions(const GridView &grid)
{
    QHeaderView *h = grid.tableView()->header();
    QStringList out;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out << h->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return out;
}

QList<GridColumn> alertColumns()
{
    return {GridColumn("ALERTA", "ALERTA"), GridColumn("FECHA", "FECHA"), GridColumn("NGRUPO", "GRUPO"),
            GridColumn("ID_MAIL", "PLACA"), GridColumn("VEL", "VEL")};
}

} // namespace

TEST(GridOpening, CaptionsShowBeforeTheQueryBringsItsFields)
{
    // A query not yet opened knows only its calculated field.
    QStandardItemModel model(0, 1);
    model.setHorizontalHeaderLabels({"NGRUPO"});
    GridView grid;
    grid.setModel(&model);
    grid.setColumns(alertColumns());
    grid.setFooterSummaries({GridSummary("ALERTA", GridSummaryKind::Count)});
    grid.setFooterVisible(true);
    grid.resize(700, 300);
    grid.show();
    settle();
    EXPECT_EQ(shownCaptions(grid), QStringList({"ALERTA", "FECHA", "GRUPO", "PLACA", "VEL"}));
    EXPECT_EQ(grid.rowCount(), 0);

    // The query opens: its fields and first row come.
    model.setColumnCount(5);
    model.setHorizontalHeaderLabels({"NGRUPO", "VEL", "ID_MAIL", "FECHA", "ALERTA"});
    model.appendRow({new QStandardItem("NORTE"), new QStandardItem("82"), new QStandardItem("ABC-123"),
                     new QStandardItem("19/12/2026 08:00"), new QStandardItem("EXCESO DE VELOCIDAD")});
    settle();
    EXPECT_EQ(shownCaptions(grid), QStringList({"ALERTA", "FECHA", "GRUPO", "PLACA", "VEL"}));
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.tableView()->model()->index(0, 4).data().toString(), "EXCESO DE VELOCIDAD");
    EXPECT_EQ(grid.footerText("ALERTA"), "1");

    // Closed again (its fields gone): the captions stay.
    model.clear();
    model.setColumnCount(1);
    model.setHorizontalHeaderLabels({"NGRUPO"});
    settle();
    EXPECT_EQ(shownCaptions(grid), QStringList({"ALERTA", "FECHA", "GRUPO", "PLACA", "VEL"}));
}

TEST(GridOpening, WrappedRowsTakeTheirHeightAgainWhenTheColumnsAreFitted)
{
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({"DESC", "NGRUPO"});
    model.appendRow({new QStandardItem("BCE-640 MINIVAN NISSAN NV350 - TRANSPORTE PERSONAL"), new QStandardItem("PERSONAL DE CAMPO")});
    model.appendRow({new QStandardItem("MOTO"), new QStandardItem("NORTE")});
    GridView grid;
    grid.setModel(&model);
    grid.setColumns({GridColumn("DESC", "DESC"), GridColumn("NGRUPO", "NGRUPO")});
    grid.setRowAutoHeight(true);
    grid.resize(900, 300);
    grid.show();
    settle();
    QTreeView *t = grid.tableView();
    const int uno = t->visualRect(t->model()->index(1, 0)).height();
    // At the columns' first width the long texts take several lines.
    ASSERT_GT(t->visualRect(t->model()->index(0, 0)).height(), uno);

    // The report fits its columns to their texts after reading its rows: one line again.
    grid.fitColumns();
    settle();
    EXPECT_EQ(t->visualRect(t->model()->index(0, 0)).height(), uno);
    EXPECT_EQ(t->visualRect(t->model()->index(1, 0)).height(), uno);
}

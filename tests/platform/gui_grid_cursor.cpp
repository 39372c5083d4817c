// A grid that follows its dataset's cursor: moves of the cursor (locate, walks, enableControls
// after a walk, the filter) move the highlighted row, and the row the user picks with the mouse
// or the keys becomes the dataset's current row before the grid says so.
#include "ScriptedDialogs.h"
#include "base/Errors.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

struct Flota {
    MemTable table{QStringLiteral("VT_prueba")};
    DataSetModel model{&table};
    GridView grid;

    explicit Flota(bool agrupada)
    {
        table.addField("ID", FieldType::String, 20);
        table.addField("GRUPO", FieldType::String, 30);
        table.addField("VEL", FieldType::Float);
        table.open();
        const char *filas[][2] = {{"A1", "NORTE"}, {"B2", "SUR"}, {"C3", "NORTE"}, {"D4", "SUR"}, {"E5", "CENTRO"}};
        for (auto &f : filas)
            table.appendRecord({QString::fromLatin1(f[0]), QString::fromLatin1(f[1]), 0.0});
        table.first();
        model.setColumns({"ID", "VEL", "GRUPO"});
        grid.setModel(&model);
        GridColumn grupo("GRUPO", "GRUPO");
        grupo.visible = false;
        grid.setColumns({GridColumn("ID", "ID", 80), GridColumn("VEL", "VEL", 60), grupo});
        if (agrupada)
            grid.setGroupBy({"GRUPO"});
        grid.resize(400, 400);
        grid.show();
        grid.setFollowsCursor(true);
        grid.expandAll();
        QApplication::processEvents();
    }

    // The ID on the row the view highlights ("" when none).
    QString resaltada() const
    {
        const QModelIndex s = grid.sourceIndex(grid.tableView()->currentIndex());
        if (!s.isValid())
            return {};
        const QList<int> sel = grid.selectedSourceRows();
        if (sel != QList<int>{s.row()})
            return QStringLiteral("<selección distinta>");
        return grid.cellText(s.row(), *grid.column("ID"));
    }

    QString cursor() const { return table.field("ID").asString(); }

    void clic(const QString &id)
    {
        QTreeView *v = grid.tableView();
        for (int r = 0; r < grid.rowCount() + 5; ++r) {
            // Rows of the view, groups expanded.
            std::function<QModelIndex(const QModelIndex &)> buscar = [&](const QModelIndex &p) -> QModelIndex {
                for (int i = 0; i < v->model()->rowCount(p); ++i) {
                    const QModelIndex ix = v->model()->index(i, 0, p);
                    const QModelIndex s = grid.sourceIndex(ix);
                    if (s.isValid() && grid.cellText(s.row(), *grid.column("ID")) == id)
                        return ix;
                    const QModelIndex dentro = buscar(ix);
                    if (dentro.isValid())
                        return dentro;
                }
                return {};
            };
            const QModelIndex ix = buscar({});
            ASSERT_TRUE(ix.isValid()) << id.toStdString();
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(ix).center());
            return;
        }
    }
};

} // namespace

TEST(GridFollowsCursor, CursorMovesMoveTheHighlightedRow)
{
    Flota f(true);
    EXPECT_EQ(f.resaltada(), "A1"); // the dataset's current row when the grid starts following
    QSignalSpy movida(&f.grid, &GridView::currentRowChanged);

    ASSERT_TRUE(f.table.locate("ID", "D4"));
    EXPECT_EQ(f.resaltada(), "D4");
    EXPECT_EQ(f.grid.currentSourceRow(), 3);

    // A locate into a collapsed group opens it.
    f.grid.collapseAll();
    ASSERT_TRUE(f.table.locate("ID", "E5"));
    EXPECT_EQ(f.resaltada(), "E5");
    const QModelIndex ix = f.grid.tableView()->currentIndex();
    EXPECT_TRUE(f.grid.tableView()->isExpanded(ix.parent()));

    // A walk with the controls disabled moves nothing on screen until they come back, and then
    // the highlight stands where the walk left the cursor.
    f.table.setRecNo(2);
    EXPECT_EQ(f.resaltada(), "B2");
    movida.clear();
    f.table.disableControls();
    for (f.table.first(); !f.table.eof(); f.table.next()) {
    }
    f.table.setRecNo(3);
    EXPECT_EQ(f.resaltada(), "B2");
    EXPECT_TRUE(movida.isEmpty());
    f.table.enableControls();
    EXPECT_EQ(f.resaltada(), "C3");
    ASSERT_FALSE(movida.isEmpty());
    EXPECT_EQ(movida.last().at(0).toInt(), 2);

    // Rows added while the controls are off (a list being filled) do not lose the highlight.
    f.table.disableControls();
    f.table.appendRecord({"F6", "ESTE", 1.0});
    f.table.locate("ID", "A1");
    f.table.enableControls();
    EXPECT_EQ(f.resaltada(), "A1");

    // The dataset's filter goes to its first row: so does the highlight.
    f.table.setFilter([](DataSet &d) { return d.field("GRUPO").asString() == "SUR"; });
    f.table.setFiltered(true);
    EXPECT_EQ(f.cursor(), "B2");
    EXPECT_EQ(f.resaltada(), "B2");
    f.table.next();
    EXPECT_EQ(f.resaltada(), "D4");
}

TEST(GridFollowsCursor, TheRowTheUserPicksIsTheCurrentRow)
{
    Flota f(false);
    // What the window sees when the grid says the row changed.
    QStringList vistos;
    QObject::connect(&f.grid, &GridView::currentRowChanged, [&](int) { vistos << f.cursor(); });
    QSignalSpy cursor(&f.table, &DataSet::currentRowChanged);

    f.clic("C3");
    EXPECT_EQ(f.cursor(), "C3");
    EXPECT_EQ(f.resaltada(), "C3");
    EXPECT_EQ(vistos, QStringList{"C3"});
    EXPECT_EQ(cursor.count(), 1); // no echo back and forth

    QTest::keyClick(f.grid.tableView(), Qt::Key_Down);
    EXPECT_EQ(f.cursor(), "D4");
    QTest::keyClick(f.grid.tableView(), Qt::Key_End);
    EXPECT_EQ(f.cursor(), "E5");
    EXPECT_EQ(f.resaltada(), "E5");
    EXPECT_EQ(vistos, (QStringList{"C3", "D4", "E5"}));

    // A window that focuses a row moves the cursor too.
    f.grid.setCurrentSourceRow(1);
    EXPECT_EQ(f.cursor(), "B2");
}

TEST(GridFollowsCursor, ARefusedMoveKeepsTheRowBeingEdited)
{
    ScriptedDialogsScope dialogos;
    Flota f(false);
    f.table.beforePost = [](DataSet &d) {
        if (d.field("VEL").asFloat() < 0)
            throw UserError(QStringLiteral("VELOCIDAD NO VALIDA"));
    };
    f.clic("B2");
    f.table.edit();
    f.table.field("VEL").setValue(-5.0);

    f.clic("D4");
    EXPECT_EQ(dialogos->texts(), QStringList{"VELOCIDAD NO VALIDA"});
    EXPECT_EQ(f.table.state(), DataSetState::Edit);
    EXPECT_EQ(f.cursor(), "B2");
    EXPECT_DOUBLE_EQ(f.table.field("VEL").asFloat(), -5.0);
    // The highlight goes back to the row still being edited.
    QApplication::processEvents();
    EXPECT_EQ(f.resaltada(), "B2");

    // Once the value is good, the move goes through and posts it.
    f.table.field("VEL").setValue(5.0);
    f.clic("D4");
    EXPECT_EQ(f.cursor(), "D4");
    EXPECT_EQ(f.resaltada(), "D4");
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    ASSERT_TRUE(f.table.locate("ID", "B2"));
    EXPECT_DOUBLE_EQ(f.table.field("VEL").asFloat(), 5.0);
}

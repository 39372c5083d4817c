// A new row inserted before the focused one through the navigator, in a grid that buffers its
// edits, in both the table and the record view: the new row keeps the cursor and is posted.
#include "ScriptedDialogs.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"
#include "ui/Navigator.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Each test body runs once per view mode given through GetParam(). Members are destroyed in
// reverse order, so the window, which owns the navigator and grid as children, goes before the
// model and table they work on.
class InsertarEnGrilla : public ::testing::TestWithParam<GridView::Mode> {
protected:
    void SetUp() override
    {
        table.addField("ID", FieldType::String, 10);
        table.addField("GRUPO", FieldType::String, 30);
        table.open();
        table.appendRecord({"A1", "NORTE"});
        table.appendRecord({"B2", "SUR"});
        // The cursor must be on A1 here, because the test expects the inserted row to land before
        // it.
        table.first();
        model.setEditable(true);
        // With auto-post off, the new row stays in Insert state until Post is clicked.
        model.setAutoPost(false);
        auto *layout = new QVBoxLayout(&window);
        nav = new Navigator(&table, &window);
        grid = new GridView(&window);
        grid->setModel(&model);
        grid->setColumns({GridColumn("ID", "CODIGO", 80), GridColumn("GRUPO", "GRUPO", 160)});
        grid->setEditable(true);
        grid->setMode(GetParam());
        layout->addWidget(nav);
        layout->addWidget(grid);
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        grid->setCurrentSourceRow(0);
    }

    // Unhooks the grid while the model is still alive, before any member is destroyed.
    void TearDown() override { grid->setModel(nullptr); }

    ScriptedDialogsScope dialogs;
    MemTable table{QStringLiteral("MT_grupos")};
    DataSetModel model{&table};
    QWidget window;
    Navigator *nav = nullptr;
    GridView *grid = nullptr;
};

} // namespace

TEST_P(InsertarEnGrilla, LaFilaNuevaConservaElCursorHastaGrabarse)
{
    QTest::mouseClick(nav->button(Navigator::Insert), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(table.state(), DataSetState::Insert);
    // The new row takes index 0 and pushes A1 to 1, so 0 means the cursor is on the new row.
    EXPECT_EQ(grid->currentSourceRow(), 0);
    table.field("ID").setValue("C3");
    table.field("GRUPO").setValue("ESTE");
    QTest::mouseClick(nav->button(Navigator::Post), Qt::LeftButton);
    EXPECT_EQ(table.state(), DataSetState::Browse);
    QStringList ids;
    for (table.first(); !table.eof(); table.next())
        ids << table.field("ID").asString();
    // C3 comes first only if it was inserted before A1 and not appended.
    EXPECT_EQ(ids, (QStringList{"C3", "A1", "B2"}));
    // A dialog raised along the way, such as an error on posting, would leave its text here.
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Vistas, InsertarEnGrilla, ::testing::Values(GridView::Mode::Table, GridView::Mode::Record));

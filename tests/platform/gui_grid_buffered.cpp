// A grid with buffered row editing and a navigator over a memory table, driven by keys and clicks.
#include "ScriptedDialogs.h"
#include "base/Errors.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridFilterModel.h"
#include "grid/GridView.h"
#include "ui/Navigator.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Window {
    MemTable table{QStringLiteral("MT_grupos")};
    DataSetModel model{&table};
    QWidget window;
    Navigator *nav = nullptr;
    GridView *grid = nullptr;

    Window()
    {
        table.addField("ID", FieldType::String, 10);
        table.addField("GRUPO", FieldType::String, 30).setRequired(true);
        table.open();
        table.appendRecord({"A1", "NORTE"});
        table.appendRecord({"B2", "SUR"});
        table.appendRecord({"C3", "ESTE"});
        table.first();
        // Group names are unique.
        table.beforePost = [this](DataSet &d) {
            const QString g = d.field("GRUPO").asString();
            for (int i = 0; i < table.recordCount(); ++i)
                if (i != d.recNo() - 1 && d.state() == DataSetState::Edit &&
                    table.valueAt(i, table.field("GRUPO")).toString() == g)
                    throw UserError(QStringLiteral("EL GRUPO YA EXISTE"));
        };
        model.setEditable(true);
        model.setAutoPost(false);
        auto *layout = new QVBoxLayout(&window);
        nav = new Navigator(&table, &window);
        grid = new GridView(&window);
        grid->setModel(&model);
        grid->setColumns({GridColumn("ID", "CODIGO", 80), GridColumn("GRUPO", "NOMBRE DE GRUPO", 160)});
        grid->setEditable(true);
        layout->addWidget(nav);
        layout->addWidget(grid);
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QTreeView *view() const { return grid->tableView(); }
    // Clicks a cell of the table (source row, column by field).
    void clickCell(int row, const char *field)
    {
        const QModelIndex src = model.index(row, grid->sourceColumn(QString::fromLatin1(field)));
        const QModelIndex idx = grid->filterModel()->mapFromSource(src);
        ASSERT_TRUE(idx.isValid());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(idx).center());
        QApplication::processEvents();
    }
    // Types into the focused widget (the first key opens the cell editor).
    void type(const QString &text)
    {
        QTest::keyClicks(nullptr, text);
        QApplication::processEvents();
    }
    // (An editor takes Return after the key press has been handled, as it does for a person.)
    void key(Qt::Key k)
    {
        QTest::keyClick(QApplication::focusWidget(), k);
        QApplication::processEvents();
    }
    void click(Navigator::Button b)
    {
        QTest::mouseClick(nav->button(b), Qt::LeftButton);
        QApplication::processEvents();
    }
    QString shown(int row, const char *field) const
    {
        return model.index(row, grid->sourceColumn(QString::fromLatin1(field))).data().toString();
    }
    QString rows()
    {
        QStringList out;
        for (int i = 0; i < table.recordCount(); ++i)
            out << table.valueAt(i, table.field("ID")).toString() + QLatin1Char(':') +
                       table.valueAt(i, table.field("GRUPO")).toString();
        return out.join(QLatin1Char(' '));
    }
};

} // namespace

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST(GridBufferedEditing, TypedValuesArePostedWhenTheRowChanges)
{
    ScriptedDialogsScope dialogs;
    Window w;
    w.clickCell(0, "GRUPO");
    EXPECT_EQ(w.table.recNo(), 1);
    w.type("OESTE");
    // Typing puts the row in edit (the navigator can post it); the value is still in the editor.
    EXPECT_EQ(w.table.state(), DataSetState::Edit);
    EXPECT_TRUE(w.nav->button(Navigator::Post)->isEnabled());
    EXPECT_EQ(w.shown(0, "GRUPO"), "NORTE");
    w.key(Qt::Key_Return);                            // the cell is done, the row is not
    EXPECT_EQ(w.table.state(), DataSetState::Edit);
    EXPECT_EQ(w.rows(), "A1:NORTE B2:SUR C3:ESTE");
    EXPECT_EQ(w.shown(0, "GRUPO"), "OESTE");
    w.key(Qt::Key_Down);                              // another row: posted
    EXPECT_EQ(w.table.state(), DataSetState::Browse);
    EXPECT_EQ(w.rows(), "A1:OESTE B2:SUR C3:ESTE");
    EXPECT_EQ(w.table.recNo(), 2);
    EXPECT_EQ(w.grid->currentSourceRow(), 1);

    // The navigator's post takes the value still in the cell editor.
    w.clickCell(2, "GRUPO");
    w.type("CENTRO");
    w.click(Navigator::Post);
    EXPECT_EQ(w.rows(), "A1:OESTE B2:SUR C3:CENTRO");
    EXPECT_EQ(w.table.state(), DataSetState::Browse);
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

TEST(GridBufferedEditing, ARefusedPostKeepsTheRowAndTheUsersValues)
{
    ScriptedDialogsScope dialogs;
    Window w;
    w.clickCell(0, "GRUPO");
    w.type("SUR");
    w.key(Qt::Key_Down);
    EXPECT_EQ(dialogs->lastText(), "EL GRUPO YA EXISTE");
    EXPECT_EQ(w.table.state(), DataSetState::Edit);
    EXPECT_EQ(w.table.recNo(), 1);
    EXPECT_EQ(w.grid->currentSourceRow(), 0);    // the grid stays on the edited row
    EXPECT_EQ(w.shown(0, "GRUPO"), "SUR");        // with what the user typed
    EXPECT_EQ(w.rows(), "A1:NORTE B2:SUR C3:ESTE"); // nothing saved

    // Post refused the same way; then corrected and posted.
    dialogs->clear();
    w.click(Navigator::Post);
    EXPECT_EQ(dialogs->lastText(), "EL GRUPO YA EXISTE");
    EXPECT_EQ(w.table.state(), DataSetState::Edit);
    w.clickCell(0, "GRUPO");
    w.type("SURESTE");
    w.click(Navigator::Post);
    EXPECT_EQ(w.rows(), "A1:SURESTE B2:SUR C3:ESTE");

    // Cancel drops the typed values.
    w.clickCell(1, "ID");
    w.type("ZZ");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.shown(1, "ID"), "ZZ");
    w.click(Navigator::Cancel);
    EXPECT_EQ(w.shown(1, "ID"), "B2");
    EXPECT_EQ(w.rows(), "A1:SURESTE B2:SUR C3:ESTE");
}

TEST(GridBufferedEditing, AppendedRowsAndDeletes)
{
    ScriptedDialogsScope dialogs;
    Window w;
    w.click(Navigator::Append);
    EXPECT_EQ(w.grid->rowCount(), 4);
    EXPECT_EQ(w.grid->currentSourceRow(), 3);
    w.clickCell(3, "ID");
    w.type("D4");
    w.click(Navigator::Post);
    // The group is required: refused, the new row stays with its code.
    EXPECT_EQ(dialogs->lastText(), "EL CAMPO GRUPO ES OBLIGATORIO");
    EXPECT_EQ(w.table.state(), DataSetState::Insert);
    EXPECT_EQ(w.grid->rowCount(), 4);
    EXPECT_EQ(w.shown(3, "ID"), "D4");
    w.clickCell(3, "GRUPO");
    w.type("OESTE");
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.table.state(), DataSetState::Browse);
    EXPECT_EQ(w.rows(), "A1:NORTE B2:SUR C3:ESTE D4:OESTE");
    EXPECT_EQ(w.grid->currentSourceRow(), 2);

    // Delete answered No deletes nothing; Yes deletes the current row.
    dialogs->clear();
    dialogs->answerNo();
    w.click(Navigator::Delete);
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("¿DESEA ELIMINAR EL REGISTRO?"));
    EXPECT_EQ(w.rows(), "A1:NORTE B2:SUR C3:ESTE D4:OESTE");
    dialogs->answerYes();
    w.click(Navigator::Delete);
    EXPECT_EQ(w.rows(), "A1:NORTE B2:SUR D4:OESTE");
    EXPECT_EQ(w.grid->rowCount(), 3);

    // A new row left without a value is dropped by moving away.
    w.click(Navigator::Append);
    EXPECT_EQ(w.grid->rowCount(), 4);
    w.clickCell(0, "ID");
    EXPECT_EQ(w.table.state(), DataSetState::Browse);
    EXPECT_EQ(w.grid->rowCount(), 3);
    EXPECT_EQ(w.grid->currentSourceRow(), 0);
    EXPECT_EQ(w.table.recNo(), 1);
}

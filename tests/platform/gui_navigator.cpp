// The navigator over a memory table, driven by clicks on its buttons.
#include "ScriptedDialogs.h"
#include "base/Errors.h"
#include "dataset/MemTable.h"
#include "ui/Navigator.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test builds its own closed table with a navigator on top, calls fill() if it needs rows,
// then clicks and compares the strings from enabled() and rows(). The table is declared before the
// navigator that points at it, so it is built first and destroyed last.
struct Fixture {
    MemTable table{QStringLiteral("MT_grupos")};
    Navigator nav{&table};

    // The table stays closed here, so tests can also check the navigator without open data. The
    // navigator is shown because a child button counts as visible only when its parent is.
    Fixture()
    {
        table.addField("ID", FieldType::String, 10);
        table.addField("GRUPO", FieldType::String, 30);
        nav.show();
    }
    void fill()
    {
        table.open();
        table.appendRecord({"A1", "NORTE"});
        table.appendRecord({"B2", "SUR"});
        table.appendRecord({"C3", "ESTE"});
        // Tests start from a known place: three rows with A1 current.
        table.first();
    }
    void click(Navigator::Button b) { QTest::mouseClick(nav.button(b), Qt::LeftButton); }
    // One letter per button, in order, '-' where it is disabled.
    QString enabled() const
    {
        // S stands for Post. The string is indexed by enum value, so the enum must run without
        // gaps in this order, and a new button needs its letter here.
        const QString letters = QStringLiteral("FPNLIADESCR");
        QString out;
        for (int i = 0; i <= Navigator::Refresh; ++i)
            out += nav.button(Navigator::Button(i))->isEnabled() ? letters.at(i) : QLatin1Char('-');
        return out;
    }
    // Rows are read by index in table order, so the result shows position as well as content. An
    // empty GRUPO leaves a bare colon, as in "X:".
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

// GoogleTest finds this printer by argument-dependent lookup in the namespace of QString, the
// global one; inside the unnamed namespace above it would not be found that way.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST(Navigator, ButtonsFollowTheDataSet)
{
    Fixture f;
    EXPECT_EQ(f.enabled(), "-----------");
    f.fill();
    EXPECT_EQ(f.enabled(), "--NLIADE--R");
    f.click(Navigator::Next);
    EXPECT_EQ(f.table.recNo(), 2);
    EXPECT_EQ(f.enabled(), "FPNLIADE--R");
    f.click(Navigator::Last);
    EXPECT_EQ(f.table.recNo(), 3);
    EXPECT_EQ(f.enabled(), "FP--IADE--R");
    f.click(Navigator::Prior);
    f.click(Navigator::First);
    EXPECT_EQ(f.table.recNo(), 1);

    f.click(Navigator::Edit);
    EXPECT_EQ(f.table.state(), DataSetState::Edit);
    // Editing swaps Edit for Post and Cancel and leaves the moves, Insert, Append and Delete as
    // they were on row 1.
    EXPECT_EQ(f.enabled(), "--NLIAD-SCR");
    f.table.field("GRUPO").setValue("OESTE");
    f.click(Navigator::Post);
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    EXPECT_EQ(f.rows(), "A1:OESTE B2:SUR C3:ESTE");

    // Insert goes before the current row, append after the last; cancel drops the new row.
    f.click(Navigator::Next);
    f.click(Navigator::Insert);
    EXPECT_EQ(f.table.state(), DataSetState::Insert);
    EXPECT_EQ(f.enabled(), "FPNLIAD-SCR");
    f.table.field("ID").setValue("X");
    f.click(Navigator::Post);
    // This append is cancelled below, so Y must not show up, while the posted X sits before B2
    // with an empty GRUPO.
    f.click(Navigator::Append);
    f.table.field("ID").setValue("Y");
    f.click(Navigator::Cancel);
    EXPECT_EQ(f.rows(), "A1:OESTE X: B2:SUR C3:ESTE");
    // A disabled button does nothing.
    f.click(Navigator::Post);
    EXPECT_EQ(f.table.state(), DataSetState::Browse);

    // Empty: nothing to move to, edit or delete.
    f.table.emptyTable();
    // Refresh stays on without rows because the table is still open; closing it below turns that
    // off too.
    EXPECT_EQ(f.enabled(), "----IA----R");
    f.table.close();
    EXPECT_EQ(f.enabled(), "-----------");
}

TEST(Navigator, ButtonsHaveNamesAndCanBeHidden)
{
    Fixture f;
    const char *names[] = {"nav_first", "nav_prior", "nav_next", "nav_last", "nav_insert", "nav_append",
                           "nav_delete", "nav_edit", "nav_post", "nav_cancel", "nav_refresh"};
    // Index i picks both the name and the button, so the names must follow the enum order.
    // Comparing pointers proves that the lookup returns the navigator's own button.
    for (int i = 0; i <= Navigator::Refresh; ++i)
        EXPECT_EQ(f.nav.findChild<QToolButton *>(QString::fromLatin1(names[i])), f.nav.button(Navigator::Button(i)))
            << names[i];
    f.nav.setButtonVisible(Navigator::Insert, false);
    f.nav.setButtonVisible(Navigator::Refresh, false);
    EXPECT_FALSE(f.nav.button(Navigator::Insert)->isVisible());
    EXPECT_FALSE(f.nav.isButtonVisible(Navigator::Refresh));
    EXPECT_TRUE(f.nav.button(Navigator::Append)->isVisible());
    f.nav.setButtonVisible(Navigator::Insert, true);
    EXPECT_TRUE(f.nav.button(Navigator::Insert)->isVisible());
}

TEST(Navigator, DeleteAsksFirstWithNoAsTheDefault)
{
    // Declared before the fixture so that it outlives the navigator whose dialogs it answers and
    // records.
    ScriptedDialogsScope dialogs;
    Fixture f;
    f.fill();
    // An answer serves one dialog: the second Delete below finds none left.
    dialogs->answerNo();
    f.click(Navigator::Delete);
    EXPECT_EQ(f.rows(), "A1:NORTE B2:SUR C3:ESTE");
    ASSERT_EQ(dialogs->shown().size(), 1);
    const Dialogs::Request q = dialogs->shown().first();
    EXPECT_EQ(q.title, "ADVERTENCIA");
    EXPECT_EQ(q.text, QStringLiteral("¿DESEA ELIMINAR EL REGISTRO?"));
    EXPECT_EQ(q.buttons, Dialogs::Buttons::YesNo);
    EXPECT_EQ(q.defaultAnswer, Dialogs::Answer::No);

    // Unanswered: the default (No) holds.
    f.click(Navigator::Delete);
    EXPECT_EQ(f.table.recordCount(), 3);

    dialogs->answerYes();
    f.click(Navigator::Delete);
    EXPECT_EQ(f.rows(), "B2:SUR C3:ESTE");

    f.nav.setDeleteQuestion(QStringLiteral("¿DESEA ELIMINAR LA ORDEN SELECCIONADA?"));
    dialogs->answerNo();
    f.click(Navigator::Delete);
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("¿DESEA ELIMINAR LA ORDEN SELECCIONADA?"));
    EXPECT_EQ(f.table.recordCount(), 2);
}

TEST(Navigator, RefusedChangesShowTheirMessageAndKeepTheData)
{
    ScriptedDialogsScope dialogs;
    Fixture f;
    f.fill();
    // The hook refuses the post by throwing. A UserError becomes a warning box, and the table
    // stays in Edit with the typed values until they are corrected or cancelled.
    f.table.beforePost = [](DataSet &d) {
        if (d.field("GRUPO").asString().isEmpty())
            throw UserError(QStringLiteral("DEBE INGRESAR EL NOMBRE DEL GRUPO"));
    };
    f.click(Navigator::Edit);
    f.table.field("ID").setValue("Z9");
    f.table.field("GRUPO").clear();
    f.click(Navigator::Post);
    ASSERT_EQ(dialogs->shown().size(), 1);
    EXPECT_EQ(dialogs->shown().first().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs->lastText(), "DEBE INGRESAR EL NOMBRE DEL GRUPO");
    EXPECT_EQ(f.table.state(), DataSetState::Edit);
    EXPECT_EQ(f.table.field("ID").asString(), "Z9");
    EXPECT_EQ(f.enabled(), "--NLIAD-SCR");
    f.click(Navigator::Cancel);
    EXPECT_EQ(f.rows(), "A1:NORTE B2:SUR C3:ESTE");

    // Another failure goes to the error box; a silent abort shows nothing.
    dialogs->clear();
    // The hook runs after the Yes, which makes two dialogs: the question, then the error.
    f.table.beforeDelete = [](DataSet &) { throw Exception(QStringLiteral("Lost connection to server")); };
    dialogs->answerYes();
    f.click(Navigator::Delete);
    ASSERT_EQ(dialogs->shown().size(), 2);
    EXPECT_EQ(dialogs->shown().last().icon, Dialogs::Icon::Error);
    EXPECT_EQ(dialogs->lastText(), "Lost connection to server");
    EXPECT_EQ(f.table.recordCount(), 3);
    dialogs->clear();
    f.table.beforeDelete = [](DataSet &) { throw AbortOperation{}; };
    dialogs->answerYes();
    f.click(Navigator::Delete);
    EXPECT_EQ(dialogs->shown().size(), 1); // the question only
    EXPECT_EQ(f.table.recordCount(), 3);
}

TEST(Navigator, BeforeActionCanCancel)
{
    Fixture f;
    f.fill();
    QList<Navigator::Button> asked;
    // Returning false stops the action before it reaches the table. The hook is asked for both
    // clicks and refuses just Append, so Next still moves.
    f.nav.beforeAction = [&](Navigator::Button b) {
        asked << b;
        return b != Navigator::Append;
    };
    f.click(Navigator::Append);
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    f.click(Navigator::Next);
    EXPECT_EQ(f.table.recNo(), 2);
    EXPECT_EQ(asked, (QList<Navigator::Button>{Navigator::Append, Navigator::Next}));
}

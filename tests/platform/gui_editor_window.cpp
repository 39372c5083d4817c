// A small maintenance window against the sandbox database: a navigator, a grid with buffered
// row editing and a lookup editor over the catalogue of events, driven by clicks and keys.
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "dataset/Connection.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridFilterModel.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/Navigator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Drives a real window with clicks and keys, then compares the query's row buffer, the text shown
// by the grid and the rows stored in the database. An edit goes from a cell editor through the
// model into the buffer of mant, and reaches the table when the navigator posts. The fixture
// prepares the database once per suite and gives each test its own user number, rows, queries and
// widgets. The helpers use the grid, model and navigator built in SetUp, so they work only after
// it has finished.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class EditorWindow : public ::testing::Test {
protected:
    // The static is computed on the first call, so create, settings and drop all get the same
    // prefix.
    static QString &prefix()
    {
        static QString p = TestDatabase::prefix(QStringLiteral("editores"));
        return p;
    }

    static void SetUpTestSuite()
    {
        // TearDownTestSuite tests the same condition, so without the environment neither create
        // nor drop is called.
        if (!TestEnv::available())
            return;
        const QString error = TestDatabase::create(prefix(), false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    static void TearDownTestSuite()
    {
        if (TestEnv::available())
            TestDatabase::drop(prefix());
    }

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        // GoogleTest builds a new fixture object for each test, so the counter must be static: the
        // first test gets user 7001, the second 7002.
        static int next = 0;
        usuario = 7000 + ++next;
        db.setSettings(TestDatabase::settings(prefix()));
        // Numbers restart at 7001 with each process. Events left under this one would make the
        // lookups by name below match more than one row.
        db.execute(QStringLiteral("DELETE FROM mantenimiento_eventos WHERE usuario = :u"), {{"u", usuario}});
        for (const char *e : {"CAMBIO DE ACEITE", "REVISION DE FRENOS", "ALINEACION"})
            db.execute(QStringLiteral("INSERT INTO mantenimiento_eventos (distribuidor, usuario, evento) VALUES (1, :u, :e)"),
                       {{"u", usuario}, {"e", QString::fromLatin1(e)}});
        // The inserts give no codigo, so the codes are read back by name for use in the expected
        // values.
        aceite = db.scalar(QStringLiteral("SELECT codigo FROM mantenimiento_eventos WHERE usuario = :u AND evento = 'CAMBIO DE ACEITE'"),
                           {{"u", usuario}})
                     .toLongLong();
        alineacion = db.scalar(QStringLiteral("SELECT codigo FROM mantenimiento_eventos WHERE usuario = :u AND evento = 'ALINEACION'"),
                               {{"u", usuario}})
                         .toLongLong();
        // Both orders start with the same event and observation, so a change to one shows clearly
        // against the other.
        for (const char *id : {"PBA1234", "GYE0987"})
            db.execute(QStringLiteral("INSERT INTO mantenimientos (distribuidor, usuario, id, evento, tipo, observacion) "
                                      "VALUES (1, :u, :id, :e, 'PREVENTIVO', 'INICIAL')"),
                       {{"u", usuario}, {"id", QString::fromLatin1(id)}, {"e", aceite}});

        eventos = std::make_unique<SqlQuery>(&db, QStringLiteral("Q_eventos"));
        eventos->setSql(QStringLiteral("SELECT codigo, evento FROM mantenimiento_eventos WHERE usuario = :usuario ORDER BY codigo"));
        eventos->param("usuario").setValue(usuario);
        eventos->open();
        mant = std::make_unique<SqlQuery>(&db, QStringLiteral("Q_mantenimientos"));
        mant->setSql(QStringLiteral("SELECT codigo, id, evento, tipo, observacion FROM mantenimientos "
                                    "WHERE usuario = :usuario ORDER BY codigo"));
        // The key is selected and declared here although the grid has no column for it.
        mant->setKeyFields(QStringLiteral("codigo"));
        mant->param("usuario").setValue(usuario);
        mant->open();

        model = std::make_unique<DataSetModel>(mant.get());
        model->setEditable(true);
        // With auto post off, a committed cell stays in the row buffer and the query in Edit; the
        // tests expect the table unchanged until Post is clicked.
        model->setAutoPost(false);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // The window is the parent of nav and grid and deletes them, so these raw pointers are
        // dead after window.reset().
        nav = new Navigator(mant.get(), window.get());
        grid = new GridView(window.get());
        grid->setModel(model.get());
        grid->setColumns({GridColumn("id", "VEHICULO", 90), GridColumn("evento", "EVENTO", 160),
                          GridColumn("tipo", "TIPO", 110), GridColumn("observacion", "OBSERVACION", 200)});
        // The field holds a codigo and the cell shows the matching name from eventos, which must
        // stay open while the grid is in use.
        grid->setColumnDelegate("evento", new LookupDelegate(eventos.get(), "codigo", "evento", grid));
        grid->setColumnDelegate("tipo", new PickListDelegate({"PREVENTIVO", "CORRECTIVO"}, PickListDelegate::Closed, grid));
        grid->setEditable(true);
        grid->setFollowsCursor(true);
        layout->addWidget(nav);
        layout->addWidget(grid);
        window->resize(640, 300);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Key events depend on focus, so wait for activation. A failed ASSERT in SetUp makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        // Users go before what they use: the grid before its model and the lookup query, the model
        // before mant, and the queries before the connection closes. If SetUp stopped early,
        // resetting an empty pointer does nothing.
        window.reset();
        model.reset();
        mant.reset();
        eventos.reset();
        db.close();
    }

    QTreeView *view() const { return grid->tableView(); }

    // Takes a row of the source model and maps it to the filter model, whose indexes the view
    // understands.
    QModelIndex cell(int row, const char *field) const
    {
        return grid->filterModel()->mapFromSource(model->index(row, grid->sourceColumn(QString::fromLatin1(field))));
    }
    void clickCell(int row, const char *field)
    {
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the tree view itself.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(cell(row, field)).center());
        QApplication::processEvents();
    }
    // Clicks a cell and opens its editor with F2.
    QWidget *openEditor(int row, const char *field)
    {
        clickCell(row, field);
        QTest::keyClick(view(), Qt::Key_F2);
        // Null when no editor opened. The callers' qobject_cast passes null on, and their
        // ASSERT_NE stops the test there.
        return view()->indexWidget(cell(row, field));
    }

    void click(Navigator::Button b)
    {
        QTest::mouseClick(nav->button(b), Qt::LeftButton);
        QApplication::processEvents();
    }

    // The text after any lookup, so an event's name and not its code. The field must be a column
    // of the grid, since the result of column() is dereferenced.
    QString shown(int row, const char *field) const
    {
        return grid->cellText(row, *grid->column(QString::fromLatin1(field)));
    }

    // The stored orders of the user, "id:evento:observacion" by code.
    QString stored()
    {
        // A query of its own reads the table, so edits still waiting in the buffer of mant do not
        // appear.
        SqlQuery q(&db);
        q.setSql(QStringLiteral("SELECT id, evento, observacion FROM mantenimientos WHERE usuario = :u ORDER BY codigo"));
        q.param("u").setValue(usuario);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1:%2:%3").arg(q.field("id").asString(), q.field("evento").asString(),
                                                   q.field("observacion").asString());
        return out.join(QLatin1Char(' '));
    }

    // Builds the text stored() gives for both orders: row(5, "A", 7, "B") is "PBA1234:5:A
    // GYE0987:7:B". Chained arg() calls would also replace a marker such as %3 inside an
    // observation.
    QString row(qint64 evento, const QString &obs1, qint64 evento2, const QString &obs2) const
    {
        return QStringLiteral("PBA1234:%1:%2 GYE0987:%3:%4").arg(evento).arg(obs1).arg(evento2).arg(obs2);
    }

    int usuario = 0;
    qint64 aceite = 0;
    qint64 alineacion = 0;
    // Declared before the queries and widgets, so it is destroyed after them.
    Connection db;
    std::unique_ptr<SqlQuery> eventos;
    std::unique_ptr<SqlQuery> mant;
    std::unique_ptr<DataSetModel> model;
    std::unique_ptr<QWidget> window;
    Navigator *nav = nullptr;
    GridView *grid = nullptr;
};

// Opens a combo's list with the keyboard and clicks the entry with this text.
bool clickEntry(QComboBox *combo, const QString &text)
{
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView *list = combo->view();
    const int at = combo->findText(text);
    // An unknown text gives -1 from findText().
    if (!list->isVisible() || at < 0)
        return false;
    const QPoint p = list->visualRect(list->model()->index(at, 0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
    // A pick counts as done only if it closed the list.
    return !list->isVisible();
}

} // namespace

TEST_F(EditorWindow, ARefusedPostKeepsTheUsersValues)
{
    ScriptedDialogsScope dialogs;
    EXPECT_EQ(shown(0, "evento"), "CAMBIO DE ACEITE");

    // The lookup puts the chosen event's code in the row's buffer; nothing is written yet.
    auto *combo = qobject_cast<QComboBox *>(openEditor(0, "evento"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(clickEntry(combo, "ALINEACION"));
    EXPECT_EQ(mant->state(), DataSetState::Edit);
    EXPECT_EQ(mant->field("evento").asLargeInt(), alineacion);
    EXPECT_EQ(shown(0, "evento"), "ALINEACION");

    // An observation longer than the column's 100 characters: the database refuses the post.
    const QString largo = QString(120, QLatin1Char('X'));
    auto *obs = qobject_cast<QLineEdit *>(openEditor(0, "observacion"));
    ASSERT_NE(obs, nullptr);
    obs->selectAll();
    QTest::keyClicks(obs, largo);
    // No Enter was sent and the editor is still open, so the click on Post must also bring its
    // text into the buffer.
    click(Navigator::Post);
    ASSERT_FALSE(dialogs->shown().isEmpty());
    EXPECT_EQ(dialogs->shown().last().icon, Dialogs::Icon::Error);
    EXPECT_TRUE(dialogs->lastText().contains(QStringLiteral("observacion"), Qt::CaseInsensitive)) << dialogs->lastText().toStdString();
    EXPECT_EQ(stored(), row(aceite, "INICIAL", aceite, "INICIAL")); // nothing half-saved
    // The row stays in edit with what the user gave.
    EXPECT_EQ(mant->state(), DataSetState::Edit);
    EXPECT_EQ(mant->field("evento").asLargeInt(), alineacion);
    EXPECT_EQ(mant->field("observacion").asString(), largo);
    EXPECT_EQ(shown(0, "evento"), "ALINEACION");
    EXPECT_EQ(shown(0, "observacion"), largo);

    // Mended, the same post goes through.
    obs = qobject_cast<QLineEdit *>(openEditor(0, "observacion"));
    ASSERT_NE(obs, nullptr);
    obs->selectAll();
    QTest::keyClicks(obs, "REVISAR");
    click(Navigator::Post);
    EXPECT_EQ(mant->state(), DataSetState::Browse);
    // Only the observation was typed again; the new event comes from the pick made before the
    // refused post.
    EXPECT_EQ(stored(), row(alineacion, "REVISAR", aceite, "INICIAL"));
}

TEST_F(EditorWindow, DeleteAnsweredNoDeletesNothing)
{
    ScriptedDialogsScope dialogs;
    clickCell(1, "id");
    // recNo() counts from 1, so grid row 1 is record 2.
    EXPECT_EQ(mant->recNo(), 2);

    // The answer is set before the click, because the question is asked while the click is
    // handled.
    dialogs->answerNo();
    click(Navigator::Delete);
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("¿DESEA ELIMINAR EL REGISTRO?"));
    EXPECT_EQ(mant->recordCount(), 2);
    EXPECT_EQ(stored(), row(aceite, "INICIAL", aceite, "INICIAL"));

    dialogs->answerYes();
    click(Navigator::Delete);
    EXPECT_EQ(mant->recordCount(), 1);
    // row() describes two orders, so the single one left is spelled out here.
    EXPECT_EQ(stored(), QStringLiteral("PBA1234:%1:INICIAL").arg(aceite));
}

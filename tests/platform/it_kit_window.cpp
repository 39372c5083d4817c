// A small window of the kit against the sandbox MariaDB: a navigator, a grid with buffered row
// editing and a lookup editor over two tables of a database of its own.
#include "ScriptedDialogs.h"
#include "TestEnv.h"
#include "base/Errors.h"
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
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// SetUp and TearDown pass a null name for the connection that creates and drops the test's
// database, since it cannot be selected before it exists. The fixture's own connection then names
// it.
Connection::Settings sandbox(const QString &database)
{
    Connection::Settings s;
    s.host = TestEnv::value("DB_HOST");
    s.port = TestEnv::port("DB_PORT");
    s.user = TestEnv::value("DB_USER");
    s.password = TestEnv::value("DB_PASSWORD");
    s.caFile = TestEnv::value("DB_CA");
    s.database = database;
    return s;
}

// Each test gets a fresh database and a window over it. Data goes from db through the query and
// the model to the grid; tests act on the widgets with mouse and keys, then compare what the grid
// shows with what the tables hold.
class KitWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a sandbox the pointers stay null, so each test calls ZRZ_REQUIRE_SANDBOX before
        // it touches the window. TearDown repeats this check.
        if (!TestEnv::available())
            return;
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The name follows the test's, so tests do not share a database. MariaDB allows 64
        // characters for it; the longest here has 13 + 48 = 61. Test names are C++ identifiers, so
        // the result needs no quoting in the SQL.
        dbName = QStringLiteral("zrz_test_kit_%1").arg(QString::fromLatin1(info->name()).toLower()).left(64);
        Connection admin;
        admin.setSettings(sandbox(QString()));
        // A run that ended before TearDown leaves its database behind, and CREATE would then fail.
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(dbName));
        admin.execute(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(dbName));
        db.setSettings(sandbox(dbName));
        db.execute(QStringLiteral("CREATE TABLE t_grupo (codigo INT PRIMARY KEY, nombre VARCHAR(20) NOT NULL)"));
        // The 12 characters of descripcion matter: the first test types 15 to make the server
        // refuse the row.
        db.execute(QStringLiteral("CREATE TABLE t_unidad (id VARCHAR(10) PRIMARY KEY, descripcion VARCHAR(12) NOT NULL, "
                                  "grupo INT NULL) ENGINE=InnoDB"));
        db.execute(QStringLiteral("INSERT INTO t_grupo VALUES (1, 'NORTE'), (2, 'SUR'), (3, 'ESTE')"));
        // Ordered by id, A1 is row 0 and B2 is row 1 in the helpers below.
        db.execute(QStringLiteral("INSERT INTO t_unidad VALUES ('A1', 'CAMION 1', 1), ('B2', 'CAMION 2', 2)"));

        grupos = std::make_unique<SqlQuery>(&db, QStringLiteral("Q_grupos"));
        grupos->setSql(QStringLiteral("select codigo, nombre from t_grupo order by codigo"));
        grupos->open();
        unidades = std::make_unique<SqlQuery>(&db, QStringLiteral("Q_unidades"));
        unidades->setSql(QStringLiteral("select id, descripcion, grupo from t_unidad order by id"));
        unidades->setKeyFields(QStringLiteral("id"));
        // The label, with its accent, is what the message about the required field shows, in upper
        // case.
        unidades->addField("descripcion", FieldType::String, 12).setDisplayLabel(QStringLiteral("Descripción"));
        unidades->field("descripcion").setRequired(true);
        unidades->open();

        model = std::make_unique<DataSetModel>(unidades.get());
        model->setEditable(true);
        // With automatic posting off, a changed cell waits in the dataset until the row changes or
        // Post is clicked, which the first test checks.
        model->setAutoPost(false);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // The window is the parent of both widgets and deletes them; nav and grid only point at
        // them.
        nav = new Navigator(unidades.get(), window.get());
        grid = new GridView(window.get());
        grid->setModel(model.get());
        grid->setColumns({GridColumn("id", "UNIDAD", 80), GridColumn("descripcion", "DESCRIPCION", 140),
                          GridColumn("grupo", "GRUPO", 120)});
        // The cell keeps the group's codigo and shows its nombre: 1 is shown as NORTE. That is why
        // tests compare shown() with names and stored() with numbers.
        grid->setColumnDelegate("grupo", new LookupDelegate(grupos.get(), "codigo", "nombre", grid));
        grid->setEditable(true);
        grid->setFollowsCursor(true);
        layout->addWidget(nav);
        layout->addWidget(grid);
        window->resize(420, 300);
        window->show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        // The simulated keys go to the widget with the focus, and only an active window has one.
        // If this fails, gtest does not run the test's body but still calls TearDown.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        if (!TestEnv::available() || dbName.isEmpty())
            return;
        // Users go before what they use: the widgets before the model, the model before its query,
        // the queries before the connection. The database is dropped last, through a separate
        // connection.
        window.reset();
        model.reset();
        unidades.reset();
        grupos.reset();
        db.close();
        Connection admin;
        admin.setSettings(sandbox(QString()));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(dbName));
    }

    QTreeView *view() const { return grid->tableView(); }
    QModelIndex viewIndex(int row, const char *field) const
    {
        // Helpers take the dataset's row and map it through the filter model, so they find the
        // right cell even if the grid shows the rows in another order.
        return grid->filterModel()->mapFromSource(model->index(row, grid->sourceColumn(QString::fromLatin1(field))));
    }
    void clickCell(int row, const char *field)
    {
        const QModelIndex idx = viewIndex(row, field);
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the view around it.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(idx).center());
        QApplication::processEvents();
    }
    void type(const QString &text)
    {
        // With a null widget QTest sends the keys to whatever has the focus, either the view or an
        // editor already open.
        QTest::keyClicks(nullptr, text);
        QApplication::processEvents();
    }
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
    // Opens the group's list with F2 and picks an entry with the mouse, as a person does.
    void pickGroup(int row, const QString &name)
    {
        clickCell(row, "grupo");
        QTest::keyClick(view(), Qt::Key_F2);
        // The editor sits over the cell only while it is open, so a null here means F2 did not
        // open it. The assertions in this helper leave only the helper: the test is marked as
        // failed but goes on.
        auto *combo = qobject_cast<QComboBox *>(view()->indexWidget(viewIndex(row, "grupo")));
        ASSERT_NE(combo, nullptr);
        QTest::keyClick(combo, Qt::Key_F4);
        QAbstractItemView *list = combo->view();
        ASSERT_TRUE(list->isVisible());
        const int at = combo->findText(name);
        ASSERT_GE(at, 0);
        // The popup lists the combo's own model, so the index from findText() is also the row in
        // the list.
        const QPoint p = list->visualRect(list->model()->index(at, 0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, p);
        QApplication::processEvents();
        // (The offscreen platform does not give the window back its activation after a popup.)
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The cell's text as the grid shows it (the lookup's name for the group).
    QString shown(int row, const char *field) const
    {
        return grid->cellText(row, *grid->column(QString::fromLatin1(field)));
    }
    QString stored()
    {
        // A separate query reads the table, so changes still waiting in unidades do not appear.
        // Rows come out as id:descripcion:grupo, as in "A1:CAMION 1:1 B2:CAMION 2:2".
        SqlQuery q(&db);
        q.setSql(QStringLiteral("select id, descripcion, grupo from t_unidad order by id"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field("id").asString() + ':' + q.field("descripcion").asString() + ':' + q.field("grupo").asString();
        return out.join(' ');
    }

    QString dbName;
    Connection db;
    std::unique_ptr<SqlQuery> grupos;
    std::unique_ptr<SqlQuery> unidades;
    std::unique_ptr<DataSetModel> model;
    std::unique_ptr<QWidget> window;
    Navigator *nav = nullptr;
    GridView *grid = nullptr;
};

} // namespace

// gtest finds a printer through the namespace of the type. QString is in the global one, so this
// must stay outside the unnamed namespace.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST_F(KitWindow, EditsWaitForTheRowChangeAndARefusedPostKeepsThem)
{
    ZRZ_REQUIRE_SANDBOX();
    // While this object lives, message boxes are recorded for the test to read and answered by its
    // script.
    ScriptedDialogsScope dialogs;
    EXPECT_EQ(shown(0, "grupo"), "NORTE");
    pickGroup(0, "ESTE");
    EXPECT_EQ(shown(0, "grupo"), "ESTE");
    EXPECT_EQ(unidades->state(), DataSetState::Edit);
    EXPECT_EQ(stored(), "A1:CAMION 1:1 B2:CAMION 2:2"); // not yet
    clickCell(1, "descripcion");                        // another row: posted
    EXPECT_EQ(stored(), "A1:CAMION 1:3 B2:CAMION 2:2");

    // The database refuses a description that is too long: the error box, the row stays in
    // edit with what the user typed, nothing is saved.
    type("CAMION CISTERNA");
    // Choosing a group on the same row ends the text editor without posting, so both changes are
    // pending when Post is clicked.
    pickGroup(1, "NORTE");
    click(Navigator::Post);

    ASSERT_EQ(dialogs->shown().size(), 1);
    EXPECT_EQ(dialogs->shown().first().icon, Dialogs::Icon::Error);
    EXPECT_TRUE(dialogs->lastText().contains("Data too long")) << dialogs->lastText().toStdString();
    EXPECT_EQ(unidades->state(), DataSetState::Edit);
    EXPECT_EQ(shown(1, "descripcion"), "CAMION CISTERNA");
    EXPECT_EQ(shown(1, "grupo"), "NORTE");
    EXPECT_EQ(stored(), "A1:CAMION 1:3 B2:CAMION 2:2");
    // Moving away is refused the same way; the grid stays on the row.
    clickCell(0, "id");
    // The count covers the whole test, so 2 means that this click raised one more error.
    EXPECT_EQ(dialogs->shown().size(), 2);
    EXPECT_EQ(grid->currentSourceRow(), 1);
    // recNo() counts from 1 and the grid's source row from 0, so both lines mean the row of B2.
    EXPECT_EQ(unidades->recNo(), 2);
    // Corrected, it is saved.
    clickCell(1, "descripcion");
    type("CISTERNA");
    // The group picked before the refusal is still pending and is saved with the new text, hence
    // B2:CISTERNA:1.
    click(Navigator::Post);
    EXPECT_EQ(stored(), "A1:CAMION 1:3 B2:CISTERNA:1");
    EXPECT_EQ(unidades->state(), DataSetState::Browse);
}

TEST_F(KitWindow, NewRowsAndDeletes)
{
    ZRZ_REQUIRE_SANDBOX();
    ScriptedDialogsScope dialogs;
    click(Navigator::Append);
    // The two stored rows are 0 and 1, so the appended one is row 2.
    EXPECT_EQ(grid->currentSourceRow(), 2);
    clickCell(2, "id");
    type("C3");
    pickGroup(2, "SUR");
    click(Navigator::Post);
    // The description was left out on purpose. The row must stay in insert state with its typed
    // id, and the table must not change.
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("EL CAMPO DESCRIPCIÓN ES OBLIGATORIO"));
    EXPECT_EQ(unidades->state(), DataSetState::Insert);
    EXPECT_EQ(shown(2, "id"), "C3");
    EXPECT_EQ(stored(), "A1:CAMION 1:1 B2:CAMION 2:2");
    clickCell(2, "descripcion");
    type("FURGON");
    click(Navigator::Post);
    EXPECT_EQ(stored(), "A1:CAMION 1:1 B2:CAMION 2:2 C3:FURGON:2");

    // Delete answered No deletes nothing; Yes deletes the row the grid shows as current.
    clickCell(0, "id");
    // The question comes up during the click, so the answer has to be set before it.
    dialogs->answerNo();
    click(Navigator::Delete);
    EXPECT_EQ(stored(), "A1:CAMION 1:1 B2:CAMION 2:2 C3:FURGON:2");
    dialogs->answerYes();
    click(Navigator::Delete);
    EXPECT_EQ(stored(), "B2:CAMION 2:2 C3:FURGON:2");
    EXPECT_EQ(grid->rowCount(), 2);
}

// The user administration as a super-user sees it, against the sandbox: the created users with
// their expiry colours and counters on a fixed clock (also the demo's super-user), a new user
// saved before its devices are assigned, a login name another user has, and sharing and
// withdrawing devices by double clicks.
#include "EntornoAdmin.h"
#include "TestDatabase.h"
#include "Da_base.h"
#include "Fo_dispositivosSUP.h"
#include "Fo_horarios_usuarios.h"
#include "Fo_superusuario.h"
#include "Lanzadores_admin.h"
#include "dataset/DataSetModel.h"
#include "grid/GridFilterModel.h"
#include "grid/GridView.h"
#include "ui/Navigator.h"
#include "ui/RegisterStatus.h"

#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace entorno;

namespace {

// The expiry test counts its dates and its fixed clock from this day, so its outcome does not
// depend on the real date.
const QDate kDia(2031, 3, 10);

// The source row of a grid whose `campo` shows `texto`; -1 when none.
int fila(GridView *g, const char *campo, const QString &texto)
{
    // The comparison uses the displayed text, so callers pass what the user reads in the cell.
    const int col = g->sourceColumn(QString::fromLatin1(campo));
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->index(r, col).data(Qt::DisplayRole).toString() == texto)
            return r;
    return -1;
}

// Goes from the source row through the filter model to the view's own index, since sorting or
// filtering may place the row elsewhere. The row must be on show; an invalid index gives an empty
// rectangle.
QRect celda(GridView *g, int r, const char *campo)
{
    const QModelIndex src = g->model()->index(r, g->sourceColumn(QString::fromLatin1(campo)));
    const QModelIndex idx = g->filterModel()->mapFromSource(src);
    return g->tableView()->visualRect(idx);
}

// Sends the click to the viewport, where an item view takes its mouse input, and then lets queued
// events run.
void clic(GridView *g, int r, const char *campo)
{
    QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, {}, celda(g, r, campo).center());
    QApplication::processEvents();
}

// The single click before it is needed: a Qt item view reports a double click only on the index
// that was pressed last.
void dobleClic(GridView *g, int r, const char *campo)
{
    const QPoint p = celda(g, r, campo).center();
    QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->tableView()->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
}

// The background a row is drawn in when it is not selected (0x00BBGGRR).
qint64 colorFila(GridView *g, int r)
{
    // Asks the grid for the style of a cell described by hand, so nothing has to be painted and
    // the colour of a selection cannot get in the way.
    GridCell c;
    c.sourceRow = r;
    c.field = QStringLiteral("DESCRIPCION");
    c.sourceColumn = g->sourceColumn(c.field);
    c.sourceIndex = g->model()->index(r, c.sourceColumn);
    return bgrFromColor(g->cellStyle(c).background);
}

// Types into a cell as a user does: the click makes it current, the letters go to whatever has the
// focus, and Return ends the entry in the editor. It does not post the row, so several cells can
// be filled one after another.
void escribir(GridView *g, int r, const char *campo, const QString &texto)
{
    clic(g, r, campo);
    QTest::keyClicks(nullptr, texto);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
}

// Signs in an account for each test and opens the user administration through its launcher. Most
// checks run in a step passed to abrir while the window is shown; those after it look at what
// closing has left in the database.
class FoSuperusuario : public ::testing::Test {
protected:
    EntornoAdmin e;

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        ASSERT_TRUE(e.iniciar());
        registrar_lanzadores_admin();
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, and without a sandbox there is nothing to
        // end.
        if (TestEnv::available())
            e.terminar();
    }

    // Opens the window from its menu entry and runs `paso` while it is shown.
    void abrir(const std::function<void(TFor_superusuario &)> &paso)
    {
        // Set by the step itself, so a launch that shows no window fails instead of passing with
        // its checks skipped.
        bool visto = false;
        enModal([&](QWidget *) {
            visto = true;
            paso(*For_superusuario);
        });
        EXPECT_TRUE(Launcher::run(QStringLiteral("Superusuario1")));
        EXPECT_TRUE(visto);
    }
};

} // namespace

// Lists users at the edges of the expiry rules, opens the window on one day and again on the next,
// and compares counters and row colours. The two openings differ in nothing but the clock.
TEST_F(FoSuperusuario, ColoresYContadoresPorCaducidad)
{
    const QString p = unico("cad");
    // The users cover expiry later the same day, in exactly 30 and in 31 days, an inactive one
    // long expired, one whose active flag is NULL, and one with no expiry date.
    e.creado(p + "hoy", true, QDateTime(kDia, QTime(12, 0)));
    e.creado(p + "d30", true, QDateTime(kDia.addDays(30), QTime(0, 0)));
    e.creado(p + "d31", true, QDateTime(kDia.addDays(31), QTime(0, 0)));
    e.creado(p + "inactivo", false, QDateTime(kDia.addDays(-40), QTime(0, 0)));
    e.creado(p + "nulo", QVariant(), QDateTime(kDia.addDays(-1), QTime(8, 0)));
    e.creado(p + "sin", true, QVariant());
    // A user of another super-user is not listed.
    e.usuarios << e.creado(p + "ajeno", true, QVariant(), e.cuenta.codigo + 1000000);

    // Fixed before the window opens, because the colours and counters are worked out against this
    // time.
    Clock::setFixed(QDateTime(kDia, QTime(10, 0)));
    abrir([&](TFor_superusuario &w) {
        EXPECT_EQ(w.windowTitle(), "Administración de usuarios (SuperUsuario)");
        // Active counts the users that are not marked inactive, also the expired one with the NULL
        // flag: 6 less 1 gives 5. Those about to expire are "hoy" and "d30", the expired one is
        // "nulo". The inactive user ran out 40 days ago but is not counted as expired.
        EXPECT_EQ(w.barra_estado->counters()->text(),
                  "Usuarios: 6     Activos: 5     Por caducar: 2     Caducados: 1     Inactivos: 1");
        GridView *g = w.cxGrid2;
        EXPECT_EQ(g->model()->rowCount(), 6);
        EXPECT_EQ(fila(g, "USUARIO", p + "ajeno"), -1);
        // In 0x00BBGGRR order 0xC0FFFF is light yellow for about to expire, 0xC0FFC0 light green
        // for more than 30 days or no date, 0xC0C0FF light red for expired and 0xD0D0D0 grey for
        // inactive.
        const struct {
            const char *sufijo;
            qint64 color;
        } filas[] = {{"hoy", 0xC0FFFF}, {"d30", 0xC0FFFF}, {"d31", 0xC0FFC0},
                     {"inactivo", 0xD0D0D0}, {"nulo", 0xC0C0FF}, {"sin", 0xC0FFC0}};
        for (const auto &f : filas) {
            const int r = fila(g, "USUARIO", p + f.sufijo);
            ASSERT_GE(r, 0) << f.sufijo;
            EXPECT_EQ(colorFila(g, r), f.color) << f.sufijo;
        }
        // The password is never shown.
        const int r = fila(g, "USUARIO", p + "hoy");
        EXPECT_EQ(g->cellText(r, *g->column("CLAVE")), "*****");
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(w.barra_estado->swatchShown(i));
        EXPECT_EQ(w.barra_estado->swatchLabel(1)->text(), "Por caducar");
    });
    // Closing it redraws the points of interest of the main map.
    ASSERT_EQ(e.principal.capas.size(), 1);
    EXPECT_EQ(e.principal.capas[0], MapaCapa::PuntosInteres);

    // The next day the account that expired today is red; 31 days become 30.
    Clock::setFixed(QDateTime(kDia.addDays(1), QTime(0, 0)));
    // At midnight "hoy" has been expired for twelve hours and joins "nulo", which makes 2. "d31"
    // has 30 days left and joins "d30", so the number about to expire stays at 2.
    abrir([&](TFor_superusuario &w) {
        EXPECT_EQ(w.barra_estado->counters()->text(),
                  "Usuarios: 6     Activos: 5     Por caducar: 2     Caducados: 2     Inactivos: 1");
        EXPECT_EQ(colorFila(w.cxGrid2, fila(w.cxGrid2, "USUARIO", p + "hoy")), 0xC0C0FF);
        EXPECT_EQ(colorFila(w.cxGrid2, fila(w.cxGrid2, "USUARIO", p + "d31")), 0xC0FFFF);
    });
}

TEST_F(FoSuperusuario, SoloUnSuperusuarioLaAbre)
{
    // The environment signs in a super-user, so the right is taken away in the table and the
    // signed-in row is read again before the launch.
    e.m.admin->execute("UPDATE usuarios SET SUPERUSUARIO = 0 WHERE CODIGO = :c", {{"c", e.cuenta.codigo}});
    Dat_base->Q_usuario->refresh();
    EXPECT_FALSE(Launcher::run(QStringLiteral("Superusuario1")));
    EXPECT_EQ(e.dialogos->lastText(), "SOLO UN SUPERUSUARIO PUEDE ADMINISTRAR USUARIOS");
    // The refusal comes before the window is created, not after it.
    EXPECT_EQ(For_superusuario, nullptr);
}

// Types a new user without posting it and goes straight to the device window. That window needs
// the code of a stored user, so the button has to save the row first.
TEST_F(FoSuperusuario, AsignarGuardaPrimeroElUsuarioNuevo)
{
    const QString login = unico("nuevo");
    qint64 copia = -1;
    abrir([&](TFor_superusuario &w) {
        QTest::mouseClick(w.nav_usuarios->button(Navigator::Insert), Qt::LeftButton);
        QApplication::processEvents();
        GridView *g = w.cxGrid2;
        // The inserted row is found by its position, as it has no login to search for yet.
        const int r = Dat_consultasSUP->Q_usuarios_creados->insertPosition();
        ASSERT_GE(r, 0);
        escribir(g, r, "DESCRIPCION", "OPERADOR NOCTURNO");
        escribir(g, r, "USUARIO", login);
        escribir(g, r, "CLAVE", "Secreta#1");
        // Registered before the click, because the click opens the device window modally and comes
        // back after it has closed.
        enModal([&](QWidget *d) {
            // Kept for the comparison with the CODIGO read from the table below.
            copia = For_dispositivosSUP->usuario_copia;
            EXPECT_EQ(d, For_dispositivosSUP);
            EXPECT_EQ(For_dispositivosSUP->windowTitle(), "DISPOSITIVOS");
        });
        QTest::mouseClick(w.B_asignardispositivos, Qt::LeftButton);
        QApplication::processEvents();
    });
    QSqlQuery q = e.m.admin->run(
        "SELECT CODIGO, COD_SUPERUSUARIO, DISTRIBUIDOR, SUPERUSUARIO, ROL_USUARIO, ACTIVO, VADAVOVARUDU, "
        "ACTIVAR_CONTROLES, ACTIVAR_SMS, ACTIVAR_MAIL, NRO_SMS, CLAVE, DESCRIPCION FROM usuarios WHERE USUARIO = ?",
        {login}, true);
    ASSERT_TRUE(q.next()) << "the new user was saved before the device window opened";
    EXPECT_EQ(q.value(0).toLongLong(), copia);
    EXPECT_EQ(q.value(1).toLongLong(), e.cuenta.codigo);
    EXPECT_EQ(q.value(2).toLongLong(), e.cuenta.distribuidor);
    EXPECT_EQ(q.value(3).toInt(), 0);
    EXPECT_EQ(q.value(4).toString(), "ADMINISTRADOR");
    // Columns 5 to 9 of the query, ACTIVO to ACTIVAR_MAIL, were not typed in the test; a new user
    // gets 1 in them.
    for (int i = 5; i <= 9; ++i)
        EXPECT_EQ(q.value(i).toInt(), 1) << i;
    EXPECT_EQ(q.value(10).toInt(), 0);
    EXPECT_EQ(q.value(11).toString(), "Secreta#1");
    EXPECT_EQ(q.value(12).toString(), "OPERADOR NOCTURNO");
}

// A refused post must leave the typed row open for correction and store nothing.
TEST_F(FoSuperusuario, LoginDeOtroUsuarioRechazado)
{
    abrir([&](TFor_superusuario &w) {
        QTest::mouseClick(w.nav_usuarios->button(Navigator::Insert), Qt::LeftButton);
        QApplication::processEvents();
        const int r = Dat_consultasSUP->Q_usuarios_creados->insertPosition();
        escribir(w.cxGrid2, r, "DESCRIPCION", "COPIA DEL SUPERUSUARIO");
        // The super-user's own login, with other letter case.
        escribir(w.cxGrid2, r, "USUARIO", e.cuenta.usuario.toUpper());
        QTest::mouseClick(w.nav_usuarios->button(Navigator::Post), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(e.dialogos->lastText(),
                  QStringLiteral("EL NOMBRE DE USUARIO \"%1\" YA EXISTE, INGRESE OTRO").arg(e.cuenta.usuario.toUpper()));
        EXPECT_EQ(Dat_consultasSUP->Q_usuarios_creados->state(), DataSetState::Insert) << "the typed row is kept";
        EXPECT_EQ(Dat_consultasSUP->Q_usuarios_creados->field("DESCRIPCION").asString(), "COPIA DEL SUPERUSUARIO");
        // Closing the window saves a pending row, as the next test shows, so the refused one has
        // to be given up first.
        QTest::mouseClick(w.nav_usuarios->button(Navigator::Cancel), Qt::LeftButton);
        QApplication::processEvents();
    });
    // Counts the users created under this account; the test made none besides the refused one.
    EXPECT_EQ(e.filas("SELECT COUNT(*) FROM usuarios WHERE COD_SUPERUSUARIO = :c", e.cuenta.codigo).value(0).toInt(), 0);
}

// No Post is pressed here: the row is still being inserted when Escape closes the window, and it
// must be in the table afterwards.
TEST_F(FoSuperusuario, CerrarGuardaLoEscrito)
{
    const QString login = unico("cierre");
    abrir([&](TFor_superusuario &w) {
        QTest::mouseClick(w.nav_usuarios->button(Navigator::Insert), Qt::LeftButton);
        QApplication::processEvents();
        const int r = Dat_consultasSUP->Q_usuarios_creados->insertPosition();
        escribir(w.cxGrid2, r, "USUARIO", login);
        QTest::keyClick(&w, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(e.m.admin->scalar("SELECT COUNT(*) FROM usuarios WHERE USUARIO = :u AND COD_SUPERUSUARIO = :s",
                                {{"u", login}, {"s", e.cuenta.codigo}})
                  .toInt(),
              1);
}

TEST_F(FoSuperusuario, HorariosDeEntradaDesdeElMenuDeLaLista)
{
    // The one user of this account, so the click below can use row 0.
    e.creado(unico("hor"));
    bool visto = false;
    abrir([&](TFor_superusuario &w) {
        GridView *g = w.cxGrid2;
        // A right click: the press, then the context-menu event the platform sends with it.
        QWidget *vista = g->tableView()->viewport();
        const QPoint p = celda(g, 0, "DESCRIPCION").center();
        QTest::mouseClick(vista, Qt::RightButton, {}, p);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, p, vista->mapToGlobal(p));
        QApplication::sendEvent(vista, &menu);
        QApplication::processEvents();
        ASSERT_TRUE(w.pm_usuarios->isVisible());
        // value(0) gives a null pointer for an empty menu instead of reading out of range, and the
        // check after it stops the step.
        QAction *horarios = w.pm_usuarios->actions().value(0);
        ASSERT_NE(horarios, nullptr);
        EXPECT_EQ(horarios->text(), "Horarios de entrada");
        // Set before the menu entry is clicked, since that click opens the next modal window.
        enModal([&](QWidget *d) {
            visto = true;
            EXPECT_EQ(d->windowTitle(), "ORARIOS");
            QStringList titulos;
            for (const GridColumn &c : For_horarios_usuarios->cxGrid1->columns())
                titulos << c.title();
            EXPECT_EQ(titulos, QStringList({"DIA", "INICIO", "FIN"}));
            EXPECT_EQ(For_horarios_usuarios->cxGrid1->rowCount(), 0) << "bound to no rows";
        });
        // Clicks the entry where the menu draws it, so the path from the mouse to the action is
        // covered too.
        QTest::mouseClick(w.pm_usuarios, Qt::LeftButton, {}, w.pm_usuarios->actionGeometry(horarios).center());
        QApplication::processEvents();
    });
    // Checked apart from the flag in abrir, which tells that the user window opened but not the
    // schedule window.
    EXPECT_TRUE(visto);
}

// Shares a device with a created user, tries it a second time, tries to withdraw a device of the
// user's own, and at last withdraws the copy. Another user holds a copy of the same device, so an
// action keyed by ID alone would touch a row it should leave.
TEST_F(FoSuperusuario, CompartirYRetirarDispositivos)
{
    const QString p = unico("D");
    const qint64 u = e.creado(p + "u");
    const qint64 otro = e.creado(p + "v");
    const QString m1 = p + "M1", m2 = p + "M2", propio = p + "PROPIO";
    // Mixes filled columns with NULL ones in the master row, because the copy treats some of the
    // NULLs differently.
    e.dispositivo(e.cuenta.codigo, m1, 0,
                  {{"DESCRIPCION", "CAMION 01"}, {"ID_MAIL", "ABC-123"}, {"ODOMETRO", 43711300},
                   {"UESTADO", "000010000000"}, {"SMS_CONTROL", 1}, {"BLOQUEO", 1}, {"SEGUROS", 0}, {"GRUPO", 703},
                   {"FECHA_INGRESO", QDate(2024, 2, 1)}, {"FECHA_RECARGA", QVariant()}, {"OBSERVACION", QVariant()},
                   {"HORAS_TOTALES", QVariant()}, {"UFECHA", QDateTime(QDate(2025, 5, 1), QTime(8, 30))}});
    e.dispositivo(e.cuenta.codigo, m2, 0, {{"DESCRIPCION", "CAMION 02"}});
    e.dispositivo(otro, m1, 1, {{"DESCRIPCION", "CAMION 01"}});
    e.dispositivo(u, propio, 0, {{"DESCRIPCION", "PROPIO"}});
    // The user, the ID and COPIA together tell the master row, 0, from the copies, 1, that share
    // its ID.
    auto cuantos = [&](qint64 usuario, const QString &id, int copia) {
        return e.m.admin
            ->scalar("SELECT COUNT(*) FROM dispositivos WHERE USUARIO = :u AND ID = :i AND COPIA = :c",
                     {{"u", usuario}, {"i", id}, {"c", copia}})
            .toInt();
    };

    abrir([&](TFor_superusuario &w) {
        // The click decides which user the device window opens for; usuario_copia confirms it.
        clic(w.cxGrid2, fila(w.cxGrid2, "USUARIO", p + "u"), "DESCRIPCION");
        enModal([&](QWidget *) {
            TFor_dispositivosSUP &d = *For_dispositivosSUP;
            EXPECT_EQ(d.usuario_copia, u);
            // The first grid holds the super-user's two devices, the second the one device the
            // chosen user has so far.
            EXPECT_EQ(d.cxGrid1->model()->rowCount(), 2);
            EXPECT_EQ(d.cxGrid2->model()->rowCount(), 1);
            EXPECT_EQ(d.cxGrid1->cellText(fila(d.cxGrid1, "ID", m1), *d.cxGrid1->column("ID_MAIL")), "ABC-123");

            dobleClic(d.cxGrid1, fila(d.cxGrid1, "ID", m1), "DESCRIPCION");
            EXPECT_EQ(cuantos(u, m1, 1), 1);
            EXPECT_EQ(d.cxGrid2->model()->rowCount(), 2);
            EXPECT_GE(fila(d.cxGrid2, "ID", m1), 0);

            // A second share is refused and adds no row.
            e.dialogos->clear();
            dobleClic(d.cxGrid1, fila(d.cxGrid1, "ID", m1), "DESCRIPCION");
            EXPECT_EQ(e.dialogos->lastText(), "EL USUARIO YA TIENE ASIGNADO ESTE DISPOSITIVO");
            EXPECT_EQ(cuantos(u, m1, 1), 1);

            // His own row is not withdrawn this way.
            dobleClic(d.cxGrid2, fila(d.cxGrid2, "ID", propio), "DESCRIPCION");
            EXPECT_EQ(cuantos(u, propio, 0), 1);
            EXPECT_EQ(d.cxGrid2->model()->rowCount(), 2);
        });
        QTest::mouseClick(w.B_asignardispositivos, Qt::LeftButton);
        QApplication::processEvents();
    });

    // The copy carries the master row's values, with COPIA 1 and the created user.
    QSqlQuery q = e.m.admin->run("SELECT DESCRIPCION, ID_MAIL, ODOMETRO, UESTADO, SMS_CONTROL, BLOQUEO, SEGUROS, "
                                 "GRUPO, FECHA_INGRESO, FECHA_RECARGA, OBSERVACION, HORAS_TOTALES, UFECHA "
                                 "FROM dispositivos WHERE USUARIO = ? AND ID = ? AND COPIA = 1",
                                 {u, m1}, true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "CAMION 01");
    EXPECT_EQ(q.value(1).toString(), "ABC-123");
    EXPECT_EQ(q.value(2).toInt(), 43711300);
    EXPECT_EQ(q.value(3).toString(), "000010000000");
    EXPECT_EQ(q.value(4).toInt(), 1);
    EXPECT_EQ(q.value(5).toInt(), 1);
    EXPECT_EQ(q.value(6).toInt(), 0);
    EXPECT_EQ(q.value(7).toInt(), 703);
    EXPECT_EQ(q.value(8).toDate(), QDate(2024, 2, 1));
    EXPECT_TRUE(q.value(9).isNull()) << "a master row without a date gives NULL, not the zero date";
    // Tested for NULL before the text, since a NULL would also read as the empty string. Unlike
    // the date above, a NULL OBSERVACION is copied as an empty text.
    EXPECT_FALSE(q.value(10).isNull());
    EXPECT_EQ(q.value(10).toString(), "");
    EXPECT_EQ(q.value(11).toDouble(), 0.0);
    EXPECT_EQ(q.value(12).toDateTime(), QDateTime(QDate(2025, 5, 1), QTime(8, 30)));

    // Withdrawing the copy leaves every other row alone.
    abrir([&](TFor_superusuario &w) {
        clic(w.cxGrid2, fila(w.cxGrid2, "USUARIO", p + "u"), "DESCRIPCION");
        enModal([&](QWidget *) {
            TFor_dispositivosSUP &d = *For_dispositivosSUP;
            dobleClic(d.cxGrid2, fila(d.cxGrid2, "ID", m1), "DESCRIPCION");
            EXPECT_EQ(d.cxGrid2->model()->rowCount(), 1);
            EXPECT_EQ(fila(d.cxGrid2, "ID", m1), -1);
        });
        QTest::mouseClick(w.B_asignardispositivos, Qt::LeftButton);
        QApplication::processEvents();
    });
    // The shared copy is gone, while both master rows, the other user's copy of the same ID and
    // the user's own device remain.
    EXPECT_EQ(cuantos(u, m1, 1), 0);
    EXPECT_EQ(cuantos(e.cuenta.codigo, m1, 0), 1);
    EXPECT_EQ(cuantos(e.cuenta.codigo, m2, 0), 1);
    EXPECT_EQ(cuantos(otro, m1, 1), 1);
    EXPECT_EQ(cuantos(u, propio, 0), 1);
}

// Signs in with the demo data instead of the fixture's fresh account, so it builds the program and
// the data module itself and has to take them down itself at the end.
TEST(FoSuperusuarioDemo, ElSuperusuarioDeLaDemo)
{
    ZRZ_REQUIRE_SANDBOX();
    Programa m;
    m.iniciar(true);
    ASSERT_EQ(TestDatabase::ensureDemo(*m.admin), QString());
    // The key is the user name and the password joined by a line break, the same pair that signs
    // in below.
    m.logins.insert(QStringLiteral("demo\nDemo2025!"), QStringLiteral("127.0.0.1"));
    auto dialogos = ScriptedDialogs::install();
    ASSERT_TRUE(Dat_base->buscar_usuario_servidor("demo", "Demo2025!"));
    Dat_consultasSUP = new TDat_consultasSUP;
    registrar_lanzadores_admin();
    // The demo's expiries count from the day it was loaded.
    const QDateTime vista = m.admin->scalar("SELECT CADUCIDAD FROM usuarios WHERE CODIGO = 4560").toDateTime();
    // Set 200 days before the expiry of "demo.vista", which is therefore green; "demo.monitoreo"
    // is the one counted as about to expire.
    Clock::setFixed(QDateTime(vista.date().addDays(-200), QTime(9, 0)));
    bool visto = false;
    enModal([&](QWidget *) {
        visto = true;
        GridView *g = For_superusuario->cxGrid2;
        EXPECT_EQ(For_superusuario->barra_estado->counters()->text(),
                  "Usuarios: 2     Activos: 2     Por caducar: 1     Caducados: 0     Inactivos: 0");
        EXPECT_EQ(colorFila(g, fila(g, "USUARIO", "demo.monitoreo")), 0xC0FFFF);
        EXPECT_EQ(colorFila(g, fila(g, "USUARIO", "demo.vista")), 0xC0FFC0);
        EXPECT_EQ(g->cellText(fila(g, "USUARIO", "demo.vista"), *g->column("ROL_USUARIO")), "VISTA");
    });
    EXPECT_TRUE(Launcher::run(QStringLiteral("Superusuario1")));
    EXPECT_TRUE(visto);
    // The windows go first, while the data module they work with still exists; then the module is
    // deleted and its global pointer emptied.
    Launcher::freeWindows();
    Launcher::clear();
    delete Dat_consultasSUP;
    Dat_consultasSUP = nullptr;
    m.terminar();
    // The dialog provider and the clock are shared by the whole process and would otherwise carry
    // over into the tests that run next.
    Dialogs::setProvider(nullptr);
    Clock::reset();
}

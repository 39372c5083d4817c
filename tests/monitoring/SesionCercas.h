#pragma once
// A signed-in main window against the sandbox, with the fence, geofence and point-of-interest
// launchers registered, for the tests of those windows: a user of its own (rows made unique to
// the run), devices at given places, and a helper that works inside a modal window the launcher
// opens.
#include "AppServerStandIn.h"
#include "ClientClassesUnit1.h"
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_zaruruzeza.h"
#include "Fo_principal.h"
#include "Lanzadores_cercas.h"
#include "MapTestSupport.h"
#include "ScriptedDialogs.h"
#include "TestEnv.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/DataSetModel.h"
#include "ddevexpress.h"
#include "grid/GridFilterModel.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Stays in the global namespace, where QString lives: googletest finds the function by
// argument-dependent lookup and prints readable text when a check fails.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace sesion {

inline QString unico(const char *p)
{
    // One counter serves the whole process, and the process number separates parallel runs: the
    // third call, with usr in process 1234567, gives usr34567x3.
    static int n = 0;
    return QStringLiteral("%1%2x%3").arg(QLatin1String(p)).arg(QCoreApplication::applicationPid() % 100000).arg(++n);
}

// Runs `pasos` inside the next modal window that shows, then closes that window (a step that
// fails still closes it, so the test goes on).
inline void enVentanaModal(std::function<void(QDialog *)> pasos)
{
    // Polls because the opener blocks in the window's own event loop, where this timer still
    // fires. Call this before opening the window, and let no events run in between when another
    // modal window is already showing, or the steps would run in that one. A timer that meets no
    // window goes on waiting.
    auto *t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, pasos] {
        auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        // Stopped before the steps run: they process events themselves, and another tick would
        // start them a second time. The deletion is deferred because this code runs in the timer's
        // own signal.
        t->stop();
        t->deleteLater();
        QApplication::setActiveWindow(w);
        w->activateWindow();
        // A soft check, so that a failure here still reaches the reject below.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        // Qt does not support exceptions thrown through its event loop, so one is turned into a
        // test failure here.
        try {
            pasos(w);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "exception inside the modal window: " << e.what();
        }
        // The steps may have closed the window already; if not, the opener would stay blocked in
        // its loop.
        if (w->isVisible())
            w->reject();
    });
    t->start();
}

inline void clic(QAbstractButton *b)
{
    // A failed ASSERT leaves only this function, and the calling test goes on. The enabled check
    // matters because a click on a disabled button does nothing.
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
}
inline void clic(Navigator *nav, Navigator::Button b) { clic(nav->button(b)); }

// The view index of a source row's cell, by field.
inline QModelIndex celda(GridView *g, int fila, const QString &campo)
{
    // Rows are counted in the source model, so a test's row number does not depend on the grid's
    // sorting or filtering; the filter model then gives the index the view understands.
    const QModelIndex src = g->model()->index(fila, g->sourceColumn(campo));
    return g->filterModel()->mapFromSource(src);
}
inline void clicCelda(GridView *g, int fila, const QString &campo)
{
    // A closed pop-up list leaves no active window offscreen: the grid's window takes it back.
    QApplication::setActiveWindow(g->window());
    QTreeView *v = g->tableView();
    const QModelIndex idx = celda(g, fila, campo);
    ASSERT_TRUE(idx.isValid()) << campo.toStdString();
    // The cell has to be in sight before its rectangle is taken, or the click would land outside
    // the viewport.
    v->scrollTo(idx);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(idx).center());
    QApplication::processEvents();
}
// Types a text into a cell and ends the cell with Return.
inline void escribirCelda(GridView *g, int fila, const QString &campo, const QString &texto)
{
    // The click makes the cell current, F2 opens its editor, and Ctrl+A selects the old text so
    // that the typed text replaces it.
    clicCelda(g, fila, campo);
    QTest::keyClick(g->tableView(), Qt::Key_F2);
    QWidget *editor = g->tableView()->indexWidget(celda(g, fila, campo));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}
// Picks the entry `indice` of the colour list of a cell.
inline void elegirColor(GridView *g, int fila, const QString &campo, int indice)
{
    clicCelda(g, fila, campo);
    QTreeView *v = g->tableView();
    QTest::keyClick(v, Qt::Key_F2);
    auto *combo = qobject_cast<QComboBox *>(v->indexWidget(celda(g, fila, campo)));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView *lista = combo->view();
    ASSERT_TRUE(lista->isVisible());
    // Down the list to the entry, then Return, as on the keyboard.
    QTest::keyClick(lista, Qt::Key_Home);
    // Home stands on entry 0, so the index is the number of steps down: 12 presses reach the
    // thirteenth entry.
    for (int i = 0; i < indice; ++i)
        QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Return);
    QApplication::processEvents();
}

struct Usuario {
    // Zero until nuevoUsuario reads back the number the database gave the row.
    qint64 codigo = 0;
    QString login;
    QString clave = QStringLiteral("Clave#2025");
};

class Sesion : public ::testing::Test {
protected:
    // One folder for all tests of the process, because TesviCore is built with its path and
    // outlives the single test.
    static inline QTemporaryDir carpeta;
    AppServerStandIn servidor;
    std::unique_ptr<Connection> admin;
    std::shared_ptr<ScriptedDialogs> dialogos = ScriptedDialogs::install();
    // Maps login, line break and password to a database host. An unknown pair yields an empty
    // host.
    QHash<QString, QString> logins;
    qint64 distribuidor = 0;
    qint64 tipo = 0;

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        // These three globals are created once and kept: TearDown does not delete them, so later
        // tests find them in place.
        if (!TesviCore)
            TesviCore = new TTesviCore(nullptr, carpeta.path());
        if (!Rastreo)
            Rastreo = new TRastreo;
        if (!Devexpress)
            Devexpress = new TDevexpress;
        Connection::Settings s;
        s.host = TestEnv::value("DB_HOST");
        s.port = TestEnv::port("DB_PORT");
        s.user = TestEnv::value("DB_USER");
        s.password = TestEnv::value("DB_PASSWORD");
        s.caFile = TestEnv::value("DB_CA");
        s.database = "derozezed";
        admin = std::make_unique<Connection>(unico("it_cercas_admin"));
        admin->setSettings(s);
        Settings::clearOverrides();
        // A separate loopback host; the host handed out at login is DB_HOST, which comes from
        // servidor.resolver.
        Settings::setOverride("db/host", "127.0.0.2");
        Settings::setOverride("db/port", s.port);
        Settings::setOverride("db/user", s.user);
        Settings::setOverride("db/password", s.password);
        Settings::setOverride("db/ca", s.caFile);
        Settings::setOverride("servicios/ip_publica", "http://127.0.0.1:9/");
        servidor.apiPassword = "clave-api";
        // Longer than the client's timeoutMs of 1500 set below, so a call held this long outlasts
        // the client's wait.
        servidor.stallMs = 8000;
        servidor.resolver = [this](const QString &u, const QString &c) { return logins.value(u + '\n' + c); };
        ASSERT_TRUE(servidor.listen());
        // Created without a parent, so TearDown owns the deletion of this object and of those
        // after it.
        Dat_zaruruzeza = new TDat_zaruruzeza(nullptr, carpeta.path());
        Dat_iconosPersonalizados = new TDat_iconosPersonalizados(nullptr, carpeta.path());
        Dat_iconos = new TDat_iconos(nullptr, carpeta.path());
        Dat_conexion = new TDat_conexion(nullptr, carpeta.path());
        Dat_base = new TDat_base;
        TDSRestConnection c;
        c.Protocol = "http";
        c.Host = "127.0.0.1";
        // The port can be read only now, after listen has succeeded.
        c.Port = servidor.port();
        c.Password = servidor.apiPassword;
        c.timeoutMs = 1500;
        Dat_base->setConexionServidor(c);
        For_principal = new TFor_principal;
        // An empty function, so that nothing happens to the test process when the window calls it.
        For_principal->terminar = [] {};
        registrar_lanzadores_cercas();
        admin->execute("insert into distribuidores (DESCRIPCION, ZANDRIVO, NUMERO_CORTO, PAIS, PRODUCTO) "
                       "values (:d, 1, '5050', 'PE', '')",
                       {{"d", unico("dist")}});
        distribuidor = admin->scalar("select max(CODIGO) from distribuidores").toLongLong();
        const QString t = unico("tipo");
        admin->execute("insert into tipos_dispositivos (DESCRIPCION, PRENDER, APAGAR, SEGUROS, SEGUROS2) "
                       "values (:t, 'ON#', 'OFF#', 'OPEN#', 'CLOSE#')",
                       {{"t", t}});
        tipo = admin->scalar("select CODIGO from tipos_dispositivos where DESCRIPCION = :t", {{"t", t}}).toLongLong();
    }

    void TearDown() override
    {
        // Launched windows go first, while the main window and the data modules still exist.
        // googletest calls TearDown even when SetUp stopped early; the deletes below then meet
        // null pointers, which is harmless.
        Launcher::freeWindows();
        Launcher::clear();
        delete For_principal;
        For_principal = nullptr;
        delete Dat_base;
        Dat_base = nullptr;
        delete Dat_conexion;
        Dat_conexion = nullptr;
        delete Dat_iconos;
        Dat_iconos = nullptr;
        delete Dat_iconosPersonalizados;
        Dat_iconosPersonalizados = nullptr;
        delete Dat_zaruruzeza;
        Dat_zaruruzeza = nullptr;
        // Detaches the scripted dialogs before the fixture's members are destroyed.
        Dialogs::setProvider(nullptr);
        Settings::clearOverrides();
    }

    Usuario nuevoUsuario(bool superusuario = false, qint64 superior = 0)
    {
        Usuario u;
        u.login = unico("usr");
        // A superior of 0 is stored as null, meaning that the user has none.
        admin->execute("insert into usuarios (USUARIO, CLAVE, DESCRIPCION, DISTRIBUIDOR, ACTIVO, VADAVOVARUDU, "
                       "ACTIVAR_CONTROLES, SUPERUSUARIO, cod_superusuario) "
                       "values (:u, :c, 'Prueba', :d, 1, 1, 1, :s, :sup)",
                       {{"u", u.login}, {"c", u.clave}, {"d", distribuidor}, {"s", superusuario},
                        {"sup", superior ? QVariant(superior) : QVariant()}});
        u.codigo = admin->scalar("select CODIGO from usuarios where USUARIO = :u", {{"u", u.login}}).toLongLong();
        // Built exactly as the resolver builds its key; without this entry the new user would be
        // given no host at sign-in.
        logins.insert(u.login + '\n' + u.clave, TestEnv::value("DB_HOST"));
        return u;
    }

    QString nuevoDispositivo(const Usuario &u, const QString &descripcion, const QString &placa, double lat, double lon,
                             double voltaje = 12.0)
    {
        // Stays short: 86, up to five process digits, an x and the counter make 9 characters for
        // the first nine calls, within the 16 that a fence link can hold.
        const QString id = unico("86");
        admin->execute("insert into dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, ULAT, ULON, UVEL, UFECHA, UESTADO, "
                       "UDIRECCION, ACTIVO, ACTIVO_RENOVACION, TIPO_DISPOSITIVO, TIPO_PLAN, BLOQUEO, GRUPO, UVOLT_EQUIPO) "
                       "values (:u, :id, :d, :p, :lat, :lon, 0, now(), '000010000000', '90', 1, 1, :t, 1, 1, 0, :v)",
                       {{"u", u.codigo}, {"id", id}, {"d", descripcion}, {"p", placa}, {"lat", lat},
                        {"lon", lon}, {"t", tipo}, {"v", voltaje}});
        return id;
    }

    void ingresar(const Usuario &u)
    {
        For_principal->TE_user->setText(u.login);
        For_principal->TE_pass->setText(u.clave);
        For_principal->B_ingresar->click();
        ASSERT_EQ(For_principal->PC_principal->currentWidget(), For_principal->Tab_principal)
            << dialogos->texts().join(" | ").toStdString();
        // Drops the messages of the sign-in, so that later checks on the dialogs see only their
        // own.
        dialogos->clear();
    }

    QPushButton *boton(const char *nombre) const
    {
        return For_principal->findChild<QPushButton *>(QString::fromLatin1(nombre));
    }

    qint64 cuenta(const QString &sql, const SqlParams &p) { return admin->scalar(sql, p).toLongLong(); }
};

} // namespace sesion

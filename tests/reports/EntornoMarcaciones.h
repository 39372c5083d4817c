/*
 * Gives each test a signed-in account and its own clock-in and complaint databases, which are
 * created once for the suite and dropped at its end. SetUp redirects the settings of both
 * databases before the module that uses them is made, then registers the launchers and the
 * recording main window. A second connection, `marcas`, reaches the clock-in database directly.
 * TearDown frees the windows, empties the clock-in tables for the next test and only then closes
 * the connections.
 */
#pragma once
// The clock-in and complaint windows against the sandbox: the main data module signed in as an
// account of the test's own (shared main database), databases of the test's own for the clock-ins
// and the complaints (`<prefix>_dazeziziza`, `<prefix>_denuncias`), the launchers and a recording
// main window. Modal windows are driven through cuandoModal.
#include "Da_vyq_tracker.h"
#include "Lanzadores_marcaciones.h"
#include "RecordingMainWindow.h"
#include "ScriptedDialogs.h"
#include "SesionPrincipal.h"
#include "TestDatabase.h"
#include "base/Clock.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ui/Launcher.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace marcaciones_it {

using namespace sesion;

class Entorno : public ::testing::Test {
protected:
    // Static, since the databases outlive a single test; `inline` lets the header define it.
    static inline QString prefijo;

    static void SetUpTestSuite()
    {
        // Without a sandbox there is nothing to create; the skip itself is left to SetUp, which
        // runs for each test.
        if (!TestEnv::available())
            return;
        prefijo = TestDatabase::prefix(QStringLiteral("marcaciones"));
        // An empty text means success; otherwise it holds the reason, which is printed.
        const QString error = TestDatabase::create(prefijo, false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    static void TearDownTestSuite()
    {
        if (TestEnv::available())
            TestDatabase::drop(prefijo);
    }

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        const Connection::Settings s = sandbox();
        // Both groups use the sandbox's server and account and differ in the database name: with
        // prefix `p`, the group `denuncias` opens `p_denuncias`.
        for (const char *grupo : {"dazeziziza", "denuncias"}) {
            const QString g = QString::fromLatin1(grupo) + QLatin1Char('/');
            Settings::setOverride(g + QStringLiteral("host"), s.host);
            Settings::setOverride(g + QStringLiteral("port"), s.port);
            Settings::setOverride(g + QStringLiteral("user"), s.user);
            Settings::setOverride(g + QStringLiteral("password"), s.password);
            Settings::setOverride(g + QStringLiteral("ca"), s.caFile);
            Settings::setOverride(g + QStringLiteral("name"), prefijo + QLatin1Char('_') + QLatin1String(grupo));
        }
        marcas = std::make_unique<Connection>(QStringLiteral("it_marcaciones_admin"));
        marcas->setSettings(sandbox(prefijo + QStringLiteral("_dazeziziza")));
        cuenta.crear(m);
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        // Made after the overrides and the sign-in, so whatever it reads from either is already in
        // place.
        Dat_vyq_tracker = new TDat_vyq_tracker;
        // Clearing has to precede the registration, or it would wipe the entries just added.
        Launcher::clear();
        registrar_lanzadores_marcaciones();
        Launcher::setMain(&principal);
    }

    void TearDown() override
    {
        if (!TestEnv::available())
            return;
        olvidarModales();
        // Windows are freed while the data modules and connections still exist.
        Launcher::freeWindows();
        Launcher::clear();
        // The launcher holds a pointer to a member of this fixture, which is destroyed after
        // TearDown.
        Launcher::setMain(nullptr);
        // The database is shared by the suite, so rows left here would show up in the next test.
        marcas->execute(QStringLiteral("DELETE FROM vyq_tracker"));
        marcas->execute(QStringLiteral("DELETE FROM vyq_tracker_rutas"));
        marcas.reset();
        cuenta.borrar(m);
        m.terminar();
        // SetUp does not fix the clock; this undoes whatever a test fixed.
        Clock::reset();
    }

    // A device of the account with its live row focused in the device grid.
    void dispositivo(const QString &id, const QString &nombre, int tipo = 22, int intervalo = 60)
    {
        // The device goes both to the database, under the account's code, and to the in-memory
        // table below, so queries and the device grid agree on it.
        m.admin->execute(QStringLiteral("INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, TIPO_DISPOSITIVO, INTERVALO) "
                                        "VALUES (:u, :id, :d, :t, :i)"),
                         {{QStringLiteral("u"), cuenta.codigo}, {QStringLiteral("id"), id},
                          {QStringLiteral("d"), nombre}, {QStringLiteral("t"), tipo}, {QStringLiteral("i"), intervalo}});
        DataSet *r = Dat_base->VT_registro;
        r->append();
        r->field(QStringLiteral("ID")).setValue(id);
        r->field(QStringLiteral("DISPOSITIVO")).setValue(nombre);
        r->field(QStringLiteral("TIPO")).setValue(tipo);
        r->post();
        // Windows act on the focused device, so a failed locate stops here instead of letting them
        // work on another row.
        ASSERT_TRUE(Dat_base->VT_dispositivos->locate(QStringLiteral("ID"), id));
    }

    qint64 punto(const QString &descripcion, double lat, double lon)
    {
        return m.insertar(QStringLiteral("INSERT INTO p_interes (usuario, descripcion, lat, lon) VALUES (:u, :d, :la, :lo)"),
                          {{QStringLiteral("u"), cuenta.codigo}, {QStringLiteral("d"), descripcion},
                           {QStringLiteral("la"), lat}, {QStringLiteral("lo"), lon}});
    }

    // The account's points of interest, as the main window's point layer leaves them open.
    void abrir_puntos()
    {
        // The query is closed before its parameter changes, so that `open` runs it again with the
        // new value.
        SqlQuery *q = Dat_base->Q_p_interes;
        q->close();
        // A list even for one account: list values become one placeholder per element, as an IN
        // condition needs.
        q->param(QStringLiteral("usuario")).setValue(QVariantList{cuenta.codigo});
        q->open();
    }

    Programa m;
    Cuenta cuenta;
    std::unique_ptr<Connection> marcas;
    RecordingMainWindow principal;
    ScriptedDialogsScope dialogos;
};

} // namespace marcaciones_it

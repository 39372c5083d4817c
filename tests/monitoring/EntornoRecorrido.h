#pragma once
// The program as far as the trip and position windows need it, against a database of the test's
// own in the sandbox (db/schema.sql and db/demo.sql): the modules of the main block, the main
// window signed in as the demo user through the application-server stand-in, the trip and
// position launchers, and loopback geocoders that answer at once. Modal windows are driven
// through cuando_modal, which runs a step once the named window is the active modal one.
#include "AppServerStandIn.h"
#include "ClientClassesUnit1.h"
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_reportes_recorrido.h"
#include "Da_zaruruzeza.h"
#include "FakeHttpServer.h"
#include "Fo_principal.h"
#include "Lanzadores_recorrido.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/DataSet.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"

#include <QApplication>
#include <QPointer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStackedWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace recorrido_it {

const QString kCamion1 = QStringLiteral("864507031245871"); // CAMION HINO 300 - REPARTO 01, works yesterday
const QString kCamion2 = QStringLiteral("864507031245889");
const QString kFrio = QStringLiteral("864507031246069"); // device type 48
constexpr int kUsuarioDemo = 4558;

inline QDateTime ayer(int h, int m, int s = 0) { return QDateTime(QDate::currentDate().addDays(-1), QTime(h, m, s)); }

// Runs the event loop until `listo` holds or `ms` pass.
inline bool esperar(const std::function<bool()> &listo, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!listo()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs `paso` once the window named `nombre` is the active modal window (checked every 20 ms
// for at most 20 s). The step must close the window, or its exec() never returns. The flag
// tells whether the step ran; a check still pending when the test ends is dropped.
inline std::shared_ptr<bool> cuando_modal(const QString &nombre, std::function<void(QWidget *)> paso)
{
    auto corrio = std::make_shared<bool>(false);
    auto *t = new QTimer(qApp);
    t->setObjectName(QStringLiteral("cuando_modal"));
    auto intentos = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, [t, nombre, paso = std::move(paso), intentos, corrio] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == nombre && w->isVisible()) {
            t->stop();
            t->deleteLater();
            *corrio = true;
            const QPointer<QWidget> ventana(w);
            paso(w);
            // A step that stopped early (a failed ASSERT) still ends the window's exec().
            if (ventana && ventana->isVisible())
                ventana->close();
            return;
        }
        if (++*intentos > 1000) {
            t->stop();
            t->deleteLater();
            ADD_FAILURE() << "window " << nombre.toStdString() << " never became modal";
            if (QWidget *m = QApplication::activeModalWidget())
                m->close();
        }
    });
    t->start(20);
    return corrio;
}

// Drops the checks of cuando_modal still pending.
inline void olvidar_modales()
{
    for (QTimer *t : qApp->findChildren<QTimer *>(QStringLiteral("cuando_modal"), Qt::FindDirectChildrenOnly))
        delete t;
}

class Entorno : public ::testing::Test {
protected:
    static inline QString prefijo;
    static inline QTemporaryDir carpeta;

    static void SetUpTestSuite()
    {
        if (!TestEnv::available())
            return;
        prefijo = TestDatabase::prefix(QStringLiteral("recorrido"));
        const QString error = TestDatabase::create(prefijo, true);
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
        if (!TesviCore)
            TesviCore = new TTesviCore(nullptr, carpeta.path());
        if (!Rastreo)
            Rastreo = new TRastreo;
        Rastreo->GeoCache_Clear();
        const Connection::Settings s = TestDatabase::settings(prefijo);
        admin = std::make_unique<Connection>(QStringLiteral("it_recorrido_admin_%1").arg(++s_conexiones));
        admin->setSettings(s);

        geocoder.route(QStringLiteral("/nominatim/reverse"), [](const FakeHttpCall &c) {
            return FakeHttpServer::reply(200, QStringLiteral("<reversegeocode><result place_id=\"1\">CALLE %1 %2</result>"
                                                             "</reversegeocode>")
                                                  .arg(c.query.queryItemValue(QStringLiteral("lat")),
                                                       c.query.queryItemValue(QStringLiteral("lon")))
                                                  .toUtf8());
        });
        geocoder1.route(QStringLiteral("/nominatim/reverse"), [](const FakeHttpCall &) {
            return FakeHttpServer::reply(200, QByteArray("<reversegeocode><result place_id=\"2\">AV. JAVIER PRADO ESTE "
                                                         "4200</result></reversegeocode>"));
        });
        geocoder1.route(QStringLiteral("/findNearestIntersectionOSM"), [](const FakeHttpCall &) {
            return FakeHttpServer::reply(200, QByteArray("<geonames><intersection><street1>AV. JAVIER PRADO</street1>"
                                                         "<street2>AV. LA MOLINA</street2></intersection></geonames>"));
        });

        Settings::clearOverrides();
        Settings::setOverride(QStringLiteral("db/host"), QStringLiteral("127.0.0.2"));
        Settings::setOverride(QStringLiteral("db/port"), s.port);
        Settings::setOverride(QStringLiteral("db/name"), s.database);
        Settings::setOverride(QStringLiteral("db/user"), s.user);
        Settings::setOverride(QStringLiteral("db/password"), s.password);
        Settings::setOverride(QStringLiteral("db/ca"), s.caFile);
        Settings::setOverride(QStringLiteral("servicios/ip_publica"), QStringLiteral("http://127.0.0.1:9/"));
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder1_url"), geocoder1.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), geocoder.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/cruce_url"), geocoder1.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/timeout_ms"), 3000);

        servidor.apiPassword = QStringLiteral("clave-api");
        servidor.resolver = [](const QString &u, const QString &c) {
            return u == QLatin1String("demo") && c == QLatin1String("Demo2025!") ? TestEnv::value(QStringLiteral("DB_HOST"))
                                                                                : QString();
        };
        ASSERT_TRUE(servidor.listen());

        Dat_zaruruzeza = new TDat_zaruruzeza(nullptr, carpeta.path());
        Dat_iconosPersonalizados = new TDat_iconosPersonalizados(nullptr, carpeta.path());
        Dat_iconos = new TDat_iconos(nullptr, carpeta.path());
        Dat_conexion = new TDat_conexion(nullptr, carpeta.path());
        Dat_base = new TDat_base;
        TDSRestConnection c;
        c.Protocol = QStringLiteral("http");
        c.Host = QStringLiteral("127.0.0.1");
        c.Port = servidor.port();
        c.Password = servidor.apiPassword;
        c.timeoutMs = 1500;
        Dat_base->setConexionServidor(c);
        Dat_reportes_recorrido = new TDat_reportes_recorrido(nullptr, Dat_conexion->DI_zavuzuzir);
        Launcher::clear();
        registrar_lanzadores_recorrido();
        For_principal = new TFor_principal;
        For_principal->terminar = [] {};
        For_principal->TE_user->setText(QStringLiteral("demo"));
        For_principal->TE_pass->setText(QStringLiteral("Demo2025!"));
        For_principal->B_ingresar->click();
        ASSERT_EQ(For_principal->PC_principal->currentWidget(), For_principal->Tab_principal)
            << dialogos->texts().join(QStringLiteral(" | ")).toStdString();
        dialogos->clear();
    }

    void TearDown() override
    {
        olvidar_modales();
        Launcher::freeWindows();
        Launcher::clear();
        delete For_principal;
        For_principal = nullptr;
        delete Dat_reportes_recorrido;
        Dat_reportes_recorrido = nullptr;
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
        Dialogs::setProvider(nullptr);
        Settings::clearOverrides();
        Clock::reset();
    }

    // Focuses a device in the main window's grid.
    void enfocar(const QString &id) { ASSERT_TRUE(Launcher::main()->enfocar_dispositivo(id)) << id.toStdString(); }

    // The device's name in the live rows.
    QString nombre(const QString &id) const
    {
        return Dat_base->VT_registro->lookup(QStringLiteral("ID"), id, QStringLiteral("DISPOSITIVO")).toString();
    }

    QPushButton *boton_principal(const char *nombre) const
    {
        return For_principal->findChild<QPushButton *>(QString::fromLatin1(nombre));
    }

    qint64 contar(const QString &sql, const SqlParams &p = {}) { return admin->scalar(sql, p).toLongLong(); }

    static inline int s_conexiones = 0;
    std::shared_ptr<ScriptedDialogs> dialogos = ScriptedDialogs::install();
    std::unique_ptr<Connection> admin;
    FakeHttpServer geocoder;  // geocoder 2: "CALLE <lat> <lon>"
    FakeHttpServer geocoder1; // geocoder 1 and the crossing service
    AppServerStandIn servidor;
};

} // namespace recorrido_it

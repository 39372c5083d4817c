/*
 * Gives a suite of window tests one database for the whole suite, and each test its own window and
 * fake geocoders. The suite's set-up creates the database under a prefix kept in a static member.
 * The constructor chooses what the base fixture builds, and SetUp names the database and adds the
 * geocoder routes before it hands over to the base. The settings in configurar point the program
 * at the two loopback servers. TearDown takes the session down before the clock is put back, and
 * the database goes after the last test.
 */
#pragma once
// The signed-in main window as the trip and position windows need it, against a database of the
// test's own in the sandbox (db/schema.sql and db/demo.sql): signed in as the demo user, the trip
// and position launchers, and loopback geocoders that answer at once.
#include "Da_reportes_recorrido.h"
#include "FakeHttpServer.h"
#include "Lanzadores_recorrido.h"
#include "SesionPrincipal.h"
#include "TestDatabase.h"
#include "base/Clock.h"
#include "dRastreo.h"
#include "dataset/DataSet.h"
#include "dataset/MemTable.h"

#include <QPointer>

namespace recorrido_it {

using sesion::cuandoModal;
using sesion::esperar;
using sesion::olvidarModales;
using sesion::SesionPrincipal;

const QString kCamion1 = QStringLiteral("864507031245871"); // CAMION HINO 300 - REPARTO 01, works yesterday
const QString kCamion2 = QStringLiteral("864507031245889");
const QString kFrio = QStringLiteral("864507031246069"); // device type 48
constexpr int kUsuarioDemo = 4558;

// Counts from the system date, not from Clock: ayer(8, 30) is yesterday at 08:30:00 even while a
// test holds the clock fixed.
inline QDateTime ayer(int h, int m, int s = 0) { return QDateTime(QDate::currentDate().addDays(-1), QTime(h, m, s)); }

class Entorno : public SesionPrincipal {
protected:
    // Static because the suite functions run without a fixture object; SetUp reads it later to
    // name the database.
    static inline QString prefijo;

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

    Entorno()
    {
        modulos |= sesion::ReportesRecorrido;
        demo = true;
        ingresoDemo = true;
        lanzadores = registrar_lanzadores_recorrido;
    }

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        if (Rastreo)
            Rastreo->GeoCache_Clear();
        // Has to be set before the base SetUp runs, from the prefix the suite created: with prefix
        // p the name is p_derozezed.
        baseDatos = prefijo + QStringLiteral("_derozezed");
        // Echoes the coordinates asked for, so a test can tell which position was looked up:
        // lat=-12.05 and lon=-77.04 answer CALLE -12.05 -77.04.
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
        // Sits on the same server as the fixed address above, told apart by its path; cruce_url
        // and geocoder1_url therefore share a base URL.
        geocoder1.route(QStringLiteral("/findNearestIntersectionOSM"), [](const FakeHttpCall &) {
            return FakeHttpServer::reply(200, QByteArray("<geonames><intersection><street1>AV. JAVIER PRADO</street1>"
                                                         "<street2>AV. LA MOLINA</street2></intersection></geonames>"));
        });
        SesionPrincipal::SetUp();
    }

    void configurar() override
    {
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder1_url"), geocoder1.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), geocoder.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/cruce_url"), geocoder1.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/timeout_ms"), 3000);
    }

    void TearDown() override
    {
        SesionPrincipal::TearDown();
        // A time fixed by one test would otherwise carry over into the next.
        Clock::reset();
    }

    // The device's name in the live rows.
    QString nombre(const QString &id) const
    {
        return Dat_base->VT_registro->lookup(QStringLiteral("ID"), id, QStringLiteral("DISPOSITIVO")).toString();
    }

    QPushButton *boton_principal(const char *nombre) const
    {
        // Searches the window's whole child tree by object name; null when there is no such
        // button.
        return For_principal->findChild<QPushButton *>(QString::fromLatin1(nombre));
    }

    qint64 contar(const QString &sql, const SqlParams &p = {}) { return admin->scalar(sql, p).toLongLong(); }

    FakeHttpServer geocoder;  // geocoder 2: "CALLE <lat> <lon>"
    FakeHttpServer geocoder1; // geocoder 1 and the crossing service
};

} // namespace recorrido_it

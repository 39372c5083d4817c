// Rules of the vehicle data and notification windows: odometer and hour-meter values, the device
// commands that set the odometer, the driver photo's size, and the subscription and contact checks.
#include "ReglasVehiculo.h"
#include "base/Settings.h"

#include <gtest/gtest.h>
#include <limits>

using namespace ReglasVehiculo;

// Showing rounds to the nearest kilometre, with halves to the even one, and sending multiplies by
// 1000. The way back is therefore not exact: 12500 m are shown as 12 and would return as 12000.
TEST(ReglasVehiculo, OdometroEnKilometrosYSuLimite)
{
    const struct {
        const char *caso;
        double metros;
        int km;
    } casos[] = {
        {"12 500 m: la mitad va al par", 12500, 12},
        {"13 500 m: la mitad va al par", 13500, 14},
        {"12 499 m", 12499, 12},
        {"12 501 m", 12501, 13},
        {"cero", 0, 0},
        {"el mayor que cabe en la columna", 2147483647, 2147484},
    };
    for (const auto &c : casos)
        EXPECT_EQ(odometro_km(c.metros), c.km) << c.caso;

    EXPECT_EQ(ODOMETRO_MAX_KM, 2147483);
    EXPECT_EQ(odometro_metros(ODOMETRO_MAX_KM), 2147483000);
    EXPECT_EQ(odometro_metros(12), 12000);
    // One more kilometre would not fit the 32-bit column.
    EXPECT_GT((qint64(ODOMETRO_MAX_KM) + 1) * 1000, qint64(std::numeric_limits<int>::max()));
}

// Type 14 is the one exception among these; type 0 and the neighbours 13 and 15 stay editable.
TEST(ReglasVehiculo, EditorDelOdometroApagadoSoloParaObd)
{
    const struct {
        int tipo;
        bool editable;
    } casos[] = {{14, false}, {13, true}, {15, true}, {26, true}, {28, true}, {0, true}};
    for (const auto &c : casos)
        EXPECT_EQ(odometro_editable(c.tipo), c.editable) << "tipo " << c.tipo;
}

// Total hours above 0 win and the seconds are then ignored, as with 10.4 beside 99999. Zero or
// negative hours fall back to the seconds divided by 3600. Halves go to the even number in both
// cases, so 1.5 and 2.5 are both shown as 2.
TEST(ReglasVehiculo, Horometro)
{
    const struct {
        const char *caso;
        double horas, segundos;
        int mostrado;
    } casos[] = {
        {"horas totales", 10.4, 99999, 10},
        {"horas totales con la mitad", 2.5, 0, 2},
        {"sin horas: 5 400 s son 1.5 h, al par", 0, 5400, 2},
        {"sin horas: 9 000 s son 2.5 h, al par", 0, 9000, 2},
        {"sin horas: 12 600 s son 3.5 h, al par", 0, 12600, 4},
        {"horas negativas cuentan como ninguna", -3, 7200, 2},
    };
    for (const auto &c : casos)
        EXPECT_EQ(horometro(c.horas, c.segundos), c.mostrado) << c.caso;
    EXPECT_EQ(segundos_trabajo(2), 7200);
    // The product, 7730941129200, needs 64 bits; with int arithmetic the largest hour value would
    // overflow.
    EXPECT_EQ(segundos_trabajo(2147483647), qint64(2147483647) * 3600);
}

// The type selects the route, queue, SMS or none, and for the queued types also the setting that
// holds the key. The key appears three times in the command, followed by the kilometres.
TEST(ReglasVehiculo, ComandoDeOdometroPorTipo)
{
    const struct {
        int tipo;
        EnvioOdometro envio;
    } casos[] = {{26, EnvioOdometro::Cola}, {35, EnvioOdometro::Cola}, {36, EnvioOdometro::Cola},
                 {45, EnvioOdometro::Sms},  {18, EnvioOdometro::NoSoportado}, {14, EnvioOdometro::NoSoportado}};
    for (const auto &c : casos)
        EXPECT_EQ(envio_odometro(c.tipo), c.envio) << "tipo " << c.tipo;

    EXPECT_EQ(comando_odometro("gv300", 12345), "AT+GTCFG=gv300,gv300,gv300,,12345,,,,,,,,,,,,,,,,,FFFF$");
    EXPECT_EQ(sms_odometro(870), "  odoset:870");

    Settings::setOverride("comandos/clave_tipo26", "ab123");
    Settings::setOverride("comandos/clave_tipo35", "cd456");
    Settings::setOverride("comandos/clave_tipo36", "ef789");
    EXPECT_EQ(clave_comando(26), "ab123");
    EXPECT_EQ(clave_comando(35), "cd456");
    EXPECT_EQ(clave_comando(36), "ef789");
    // Overrides outlive the test that sets them, so they are removed for the tests that run after
    // it.
    Settings::clearOverrides();
}

// The warning needs both sides over the limit, a width above 525 and a height above 728. One side
// within it is enough to pass: 525 × 729 and 526 × 728 give no warning.
TEST(ReglasVehiculo, TamanoDeLaFotoDelConductor)
{
    const struct {
        QSize tamano;
        bool aviso;
    } casos[] = {{{526, 729}, true}, {{525, 729}, false}, {{526, 728}, false}, {{240, 70}, false}, {{2000, 3000}, true}};
    for (const auto &c : casos)
        EXPECT_EQ(foto_excede(c.tamano), c.aviso) << c.tamano.width() << "x" << c.tamano.height();
}

// Each check returns the first message that applies, or an empty text when the data is accepted,
// so the order of the checks is part of the rule. The WhatsApp message comes before the missing
// event, and the missing name before the short number.
TEST(ReglasVehiculo, ChequeosDeSuscripcionesYContactos)
{
    const QString wa = "LA OPCION DE ENVIO MEDIANTE WHATSAPP SOLO SE PUEDE AGREGAR A ALERTAS";
    const QString evento = "SELECCIONE UN EVENTO";
    const struct {
        const char *caso;
        bool actWhatsapp, tipoWhatsapp;
        QVariant alerta;
        QString mensaje;
    } suscripciones[] = {
        {"whatsapp en una alerta", true, true, QVariant(qint64(3)), ""},
        {"whatsapp en un evento", true, false, QVariant(qint64(3)), wa},
        {"sin whatsapp en un evento", false, false, QVariant(qint64(3)), ""},
        {"sin evento", false, false, QVariant(), evento},
        {"evento 0", false, true, QVariant(qint64(0)), evento},
        {"whatsapp sin evento: primero el de whatsapp", true, false, QVariant(), wa},
    };
    for (const auto &c : suscripciones)
        EXPECT_EQ(verificar_suscripcion(c.actWhatsapp, c.tipoWhatsapp, c.alerta), c.mensaje) << c.caso;

    // A name of blanks counts as missing. The number needs at least 10 digits, and 12 are accepted
    // too, which leaves room for a country prefix.
    const struct {
        const char *caso;
        QString contacto, celular, mensaje;
    } telefonos[] = {
        {"9 digitos", "ANA", "987654321", "NUMERO DE CELULAR INVALIDO"},
        {"10 digitos", "ANA", "9876543210", ""},
        {"12 digitos", "ANA", "519876543210", ""},
        {"nombre en blanco", "   ", "9876543210", "INGRESE UN NOMBRE DE CONTACTO"},
        {"nombre vacio y numero corto: primero el nombre", "", "1", "INGRESE UN NOMBRE DE CONTACTO"},
    };
    for (const auto &c : telefonos)
        EXPECT_EQ(verificar_contacto_sms(c.contacto, c.celular), c.mensaje) << c.caso;

    EXPECT_EQ(verificar_contacto_mail("ana@flota.com.pe"), "");
    EXPECT_EQ(verificar_contacto_mail("ana.flota.com"), "DIRECCION NO VALIDA");
    EXPECT_EQ(verificar_contacto_mail(""), "DIRECCION NO VALIDA");
    // The week starts on Monday, so the position in this list differs from a count that starts on
    // Sunday.
    EXPECT_EQ(dias_semana(), (QStringList{"LUNES", "MARTES", "MIERCOLES", "JUEVES", "VIERNES", "SABADO", "DOMINGO"}));
}

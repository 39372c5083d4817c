// The daily-report module against the sandbox MariaDB, in a database of its own: small
// hand-made histories for the day aggregate (stops at the PARADA boundary, speed excesses at the
// limit, ignition time from 12-character states, odometers and rounding), the no-position
// reasons, the last-position address through a loopback geocoder, and a run that fails midway.
#include "Da_rep_diario.h"
#include "Da_reportes_recorrido.h"
#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Runs the daily report end to end: a test stores device, frame, kilometre and alert rows, lets
// TDat_rep_diario build its in-memory tables, and compares cells with figures worked out from
// those rows. The suite creates the database once and the tests do not empty it, so the user
// number drawn in SetUp and the ids built from it are what keep one test's rows out of another's
// report. Status and progress calls go to Avisos, which records them and can throw in the middle
// of a run. Address look-ups go to a local server whose answer repeats the coordinates asked for.
// PrintTo lets googletest show a QString as text when a comparison fails.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kEncendido = QStringLiteral("000010000000");
const QString kApagado = QStringLiteral("000000000000");
const QString kOnce = QStringLiteral("00001000000");    // 11 characters, 5th '1'
const QString kSeis = QStringLiteral("000010");        // 6 characters, 5th '1'
const QDate kDia(2025, 3, 10);

QDateTime en(const QDate &d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); }

// Records what the report tells the window; can fail on a given status text.
class Avisos : public AvisosReporteDiario {
public:
    QStringList estados;
    QList<int> posiciones;
    // Stays at -1 until progreso_inicio is called, so a test can tell a run that never started its
    // progress from one with a maximum of 0.
    int maximo = -1;
    bool estado_visible = false;
    bool progreso_visible = false;
    // While this is empty the object never throws. Otherwise the run is cut at the status text
    // that equals it exactly.
    QString fallar_en;

    // The text is recorded and the status marked visible before the throw. A test that later finds
    // estado_visible false therefore knows that the module hid the status on its way out of the
    // failure.
    void estado(const QString &texto) override
    {
        estados << texto;
        estado_visible = true;
        if (!fallar_en.isEmpty() && texto == fallar_en)
            throw Exception(QStringLiteral("FALLO DE PRUEBA"), QStringLiteral("EPrueba"));
    }
    void ocultar_estado() override { estado_visible = false; }
    void progreso_inicio(int m) override
    {
        maximo = m;
        progreso_visible = true;
    }
    void progreso(int p) override { posiciones << p; }
    void ocultar_progreso() override { progreso_visible = false; }
    void procesar_eventos() override { QCoreApplication::processEvents(); }
};

class RepDiario : public ::testing::Test {
protected:
    // The function-local static is computed on first use and then kept, so creating the database,
    // connecting to it and dropping it all work with the same prefix.
    static QString &prefijo()
    {
        static QString p = TestDatabase::prefix(QStringLiteral("repdiario"));
        return p;
    }

    // Without a sandbox nothing is created here, and TearDownTestSuite repeats the same condition
    // so that it does not try to drop a database that was never made.
    static void SetUpTestSuite()
    {
        if (!TestEnv::available())
            return;
        const QString error = TestDatabase::create(prefijo(), false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    static void TearDownTestSuite()
    {
        if (TestEnv::available())
            TestDatabase::drop(prefijo());
    }

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        if (!TesviCore)
            TesviCore = new TTesviCore(nullptr, carpeta.path());
        if (!Rastreo)
            Rastreo = new TRastreo;
        // Rastreo is created once and outlives the test, and its address cache with it. Without
        // this call an address found by an earlier test could be served again, and the look-up
        // counts in LastPositionAddress would depend on the test order.
        Rastreo->GeoCache_Clear();
        // The address of a point names the point, so a test sees which point was looked up.
        geocoder.route(QStringLiteral("/nominatim/reverse"), [](const FakeHttpCall &c) {
            const QString texto = QStringLiteral("DIR %1,%2").arg(c.query.queryItemValue(QStringLiteral("lat")),
                                                                c.query.queryItemValue(QStringLiteral("lon")));
            // The coordinates are echoed as received. A look-up of -12.05,-77.03 yields "DIR
            // -12.05,-77.03", which makes a wrong choice of frame visible in the GEOCODE column.
            return FakeHttpServer::reply(
                200, QStringLiteral("<reversegeocode><result place_id=\"1\">%1</result></reversegeocode>")
                         .arg(texto)
                         .toUtf8());
        });
        Settings::clearOverrides();
        // The overrides are cleared first and set afterwards, so each test starts from the same
        // settings. The base URL comes from this fixture's own server and has to be set again for
        // each test.
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), geocoder.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/timeout_ms"), 3000);
        Settings::setOverride(QStringLiteral("reportes/mapa_web"), QStringLiteral("https://mapa.test"));

        // The counter is static because googletest builds a new fixture object for each test, and
        // a plain member would start again at zero.
        static int siguiente = 0;
        // Each process gets a block of 50 numbers chosen by its process id. With process id 12345
        // the block starts at 910000 + 345 * 50 = 927250 and the first test takes 927251. More
        // than 50 tests in one process would run into the next block.
        usuario = 910000 + (QCoreApplication::applicationPid() % 1000) * 50 + ++siguiente;
        db.setSettings(TestDatabase::settings(prefijo()));
        // Both modules work on the fixture's one connection. The global pointer is set before the
        // report module is built and is cleared again in TearDown.
        recorrido = std::make_unique<TDat_reportes_recorrido>(nullptr, &db);
        Dat_reportes_recorrido = recorrido.get();
        modulo = std::make_unique<TDat_rep_diario>(nullptr, &db);
    }

    // Takes the modules down in the reverse order of SetUp and clears the global pointer, which
    // would otherwise dangle. Googletest calls this even when SetUp ended early, in which case the
    // two resets act on empty pointers and do nothing.
    void TearDown() override
    {
        modulo.reset();
        recorrido.reset();
        Dat_reportes_recorrido = nullptr;
        Settings::clearOverrides();
    }

    // Puts the user number into the device id, because history, kilometre and alert rows carry no
    // user. For user 927251 and suffix "A" the id is "R927251A".
    QString id(const char *sufijo) const { return QStringLiteral("R%1%2").arg(usuario).arg(QLatin1String(sufijo)); }

    // The two distances have different units: odometro_m is in metres and recorrido_km in
    // kilometres. Device A's 250500 and 50.25 therefore give 250.5 - 50.25 = 200.25 km as the base
    // of its odometer. The driver, group 3, note and battery level are fixed here, and
    // DayAggregateOfOneDevice reads them back.
    void dispositivo(const QString &id, const QString &descripcion, const QString &placa, double rendimiento,
                     double horagalon, int odometro_m, double recorrido_km, int copia = 0, int activo = 1)
    {
        db.execute(QStringLiteral(
                       "INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, CONDUCTOR, RENDIMIENTO_GALON, "
                       "HORAGALON, ODOMETRO, RECORRIDO, COPIA, ACTIVO, ACTIVO_RENOVACION, GRUPO, OBSERVACION, "
                       "UVOLT_BAT) VALUES (:u, :id, :d, :p, 'CHOFER', :r, :h, :o, :rec, :c, :a, 1, 3, 'OBS', 12.6)"),
                   {{"u", usuario}, {"id", id}, {"d", descripcion}, {"p", placa}, {"r", rendimiento},
                    {"h", horagalon}, {"o", odometro_m}, {"rec", recorrido_km}, {"c", copia}, {"a", activo}});
    }

    // rec is a running distance counter in kilometres, not the distance since the previous frame.
    // A latitude and longitude of 0 stand for a frame without a fix.
    void trama(const QString &id, const QDateTime &fecha, double vel, const QString &estado, double rec, double lat,
               double lon)
    {
        db.execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, RECORRIDO) "
                                  "VALUES (:id, :f, :lat, :lon, :v, :e, :r)"),
                   {{"id", id}, {"f", fecha}, {"lat", lat}, {"lon", lon}, {"v", vel}, {"e", estado}, {"r", rec}});
    }

    // The report takes the distance of the day from this row and not from the frame counters. On
    // device A's day the counters differ by 112.6 - 100.4 = 12.2, while the expected distance is
    // the 12.5 stored here.
    void kms(const QString &id, const QDate &dia, double valor)
    {
        db.execute(QStringLiteral("INSERT INTO kilometraje (ID, FECHA, KMS) VALUES (:id, :f, :k)"),
                   {{"id", id}, {"f", dia}, {"k", valor}});
    }

    void alerta(const QString &id, const QDateTime &fecha, const QString &texto)
    {
        db.execute(QStringLiteral("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, TIPO) VALUES (:id, :a, :f, 2)"),
                   {{"id", id}, {"a", texto}, {"f", fecha}});
    }

    void punto(const QString &nombre, double lat, double lon)
    {
        db.execute(QStringLiteral("INSERT INTO p_interes (usuario, descripcion, lat, lon) VALUES (:u, :d, :la, :lo)"),
                   {{"u", usuario}, {"d", nombre}, {"la", lat}, {"lo", lon}});
        // The points query has to be closed and opened again after the insert, since an open
        // result would not contain the new row. The parameter limits it to this test's user.
        recorrido->Q_p_interes->param(QStringLiteral("usuario")).setValue(usuario);
        recorrido->Q_p_interes->close();
        recorrido->Q_p_interes->open();
    }

    // The device A of the aggregate tests: one day of frames around stops, excesses and
    // ignition states, with frames just outside the day that must not count.
    void dia_de_a(const QString &a)
    {
        dispositivo(a, QStringLiteral("CAMION A"), QStringLiteral("ABC-123"), 25, 1.5, 250500, 50.25);
        // Counting this frame would show up in several cells: 12 frames instead of 11, and 8 hours
        // 10 minutes more of ignition time up to 08:00.
        trama(a, en(kDia.addDays(-1), 23, 50), 0, kEncendido, 100.0, -12.1, -77.0);
        trama(a, en(kDia, 8, 0, 0), 0, kEncendido, 100.4, -12.1, -77.0);
        trama(a, en(kDia, 8, 7, 40), 0, kEncendido, 100.4, -12.1, -77.0);
        trama(a, en(kDia, 8, 15, 10), 0, kApagado, 100.4, -12.1, -77.0);
        // The speed of 50 ends the first stop. The state is one character short, so the 14 minutes
        // up to 08:30 do not count as ignition time although its fifth character is '1'.
        trama(a, en(kDia, 8, 16, 0), 50, kOnce, 100.9, -12.1, -77.0);
        // Speeds of 1 and 1.9 still belong to a stop. If they counted as movement, the 15-minute
        // stop from 08:30 to 08:45 would disappear and PARADAS would be 0 in the default run.
        trama(a, en(kDia, 8, 30, 0), 1, kEncendido, 105.0, -12.1, -77.0);
        trama(a, en(kDia, 8, 45, 0), 1.9, kEncendido, 105.0, -12.1, -77.0);
        trama(a, en(kDia, 8, 50, 0), 80, kEncendido, 106.0, -12.1, -77.0);
        trama(a, en(kDia, 8, 51, 0), 80.5, kSeis, 107.0, -12.1, -77.0);
        // The highest speed sits on a frame with the ignition off, which shows that neither the
        // maximum nor the count of excesses depends on the ignition.
        trama(a, en(kDia, 8, 52, 0), 120, kApagado, 109.0, -12.1, -77.0);
        trama(a, en(kDia, 9, 0, 0), 0, kEncendido, 112.0, -12.05, -77.03);
        // The last frame of the day has neither a fix nor a full-length state. Position and
        // switch-off time must therefore both come from the 09:00 frame, while this one still ends
        // the last ignition interval.
        trama(a, en(kDia, 9, 30, 0), 0, kOnce, 112.6, 0, 0);
        trama(a, en(kDia.addDays(1), 0, 0, 0), 0, kEncendido, 113.0, -12.1, -77.0);
        kms(a, kDia, 12.5);
    }

    ParametrosReporteDiario parametros(const QDate &desde, const QDate &hasta) const
    {
        ParametrosReporteDiario p;
        p.usuario = usuario;
        p.desde = desde;
        p.hasta = hasta;
        p.minutos_parada = 15;
        p.umbral_velocidad = 80;
        return p;
    }

    // Runs the report with the default limits of 15 minutes and 80. The total handed to the module
    // is not examined by the tests.
    void generar(const QDate &desde, const QDate &hasta)
    {
        int total = 0;
        modulo->generar_reporte_diario(parametros(desde, hasta), avisos, total);
    }

    // Rows are counted from 0 here while the NRO column counts from 1, so row 0 carries NRO 1.
    QVariant celda(int fila, const char *campo) const
    {
        MemTable *t = modulo->VT_reporte_diario;
        return t->valueAt(fila, t->field(QString::fromLatin1(campo)));
    }

    QTemporaryDir carpeta;
    FakeHttpServer geocoder;
    // Declared before the two modules that hold its address, so it is destroyed after them even if
    // TearDown did not run.
    Connection db;
    std::unique_ptr<TDat_reportes_recorrido> recorrido;
    std::unique_ptr<TDat_rep_diario> modulo;
    Avisos avisos;
    int usuario = 0;
};

} // namespace

TEST_F(RepDiario, DayAggregateOfOneDevice)
{
    const QString a = id("A");
    dia_de_a(a);
    punto(QStringLiteral("ALMACEN NORTE"), -12.05, -77.03);

    generar(kDia, kDia);

    ASSERT_EQ(modulo->VT_reporte_diario->recordCount(), 1);
    EXPECT_EQ(celda(0, "ID").toString(), a);
    EXPECT_EQ(celda(0, "NRO").toInt(), 1);
    EXPECT_EQ(celda(0, "FECHA").toDate(), kDia);
    EXPECT_EQ(celda(0, "DISPOSITIVO").toString(), QStringLiteral("CAMION A"));
    EXPECT_EQ(celda(0, "PLACA").toString(), QStringLiteral("ABC-123"));
    EXPECT_EQ(celda(0, "CONDUCTOR").toString(), QStringLiteral("CHOFER"));
    EXPECT_EQ(celda(0, "OBSERVACIONES").toString(), QStringLiteral("OBS"));
    EXPECT_EQ(celda(0, "GRUPO").toInt(), 3);
    EXPECT_DOUBLE_EQ(celda(0, "NIVEL_BATERIA").toDouble(), 12.6);
    // The frames of the day only: not the one before midnight nor the one at the next midnight.
    EXPECT_EQ(celda(0, "NUM_TRAMAS").toInt(), 11);
    EXPECT_DOUBLE_EQ(celda(0, "MAX_VEL").toDouble(), 120);
    EXPECT_EQ(celda(0, "EXCEXOSVELOCIDAD").toInt(), 2) << "80 is the limit itself; 80.5 and 120 are above";
    // 08:00-08:15:10 lasts 15 minutes but its gaps are 7 and 7 whole minutes; 08:30-08:45 is
    // exactly 15; 09:00-09:30 still goes on at the last frame.
    EXPECT_EQ(celda(0, "PARADAS").toInt(), 1);
    EXPECT_EQ(celda(0, "ENCENDIDO").toTime(), QTime(8, 0));
    // The expected time is that of the last frame with a full-length state and the ignition on,
    // not that of a frame with the ignition off such as 08:52.
    EXPECT_EQ(celda(0, "APAGADO").toTime(), QTime(9, 0)) << "09:30 has an 11-character state";
    // 460 + 450 + 900 + 300 + 60 + 1800 seconds after frames with the ignition on.
    EXPECT_EQ(celda(0, "TOTAL_E").toString(), QStringLiteral("01:06:10"));
    // The ignition time is 3970 seconds, and 3970 / 3600 * 1.5 gallons per hour = 1.654, rounded
    // to 1.65.
    EXPECT_DOUBLE_EQ(celda(0, "CONSUMOHORA").toDouble(), 1.65);
    EXPECT_DOUBLE_EQ(celda(0, "RECORRIDO").toDouble(), 12.5);
    // 12.5 km divided by the yield of 25 km per gallon.
    EXPECT_DOUBLE_EQ(celda(0, "CONSUMO").toDouble(), 0.5);
    // Base 250.5 - 50.25 = 200.25 -> 200; the day starts at 100.4 -> 100 and ends at 112.5 -> 112.
    EXPECT_EQ(celda(0, "ODOMETRO").toInt(), 300);
    EXPECT_EQ(celda(0, "ODOMETROF").toInt(), 312);
    // The newest frame with a fix, not the last frame (which has none).
    EXPECT_DOUBLE_EQ(celda(0, "LAT").toDouble(), -12.05);
    EXPECT_DOUBLE_EQ(celda(0, "LON").toDouble(), -77.03);
    EXPECT_EQ(celda(0, "URL").toString(), QStringLiteral("https://mapa.test/?mlat=-12.05&mlon=-77.03#map=19/-12.05/-77.03"));
    // GEOCODE holds the address from the geocoder and DIRECCION the distance to a point of
    // interest. The point was stored at exactly the position of the 09:00 frame, hence 0 metres.
    EXPECT_EQ(celda(0, "GEOCODE").toString(), QStringLiteral("DIR -12.05,-77.03"));
    EXPECT_EQ(celda(0, "DIRECCION").toString(), QStringLiteral(" a 0 mts de ALMACEN NORTE"));
    EXPECT_EQ(celda(0, "ACELERADAS_BRUSCAS").toInt(), 0);
    EXPECT_EQ(celda(0, "FRENADAS_BRUSCAS").toInt(), 0);
}

TEST_F(RepDiario, StopAtTheParadaBoundary)
{
    const QString a = id("A");
    dia_de_a(a);
    // With 14 minutes the first stop (gaps 7 + 7) counts as well; with 16 the second one no more.
    const struct {
        int minutos;
        // With 16 minutes the result is 0 although the vehicle stands from 09:00 to 09:30. A stop
        // counts only once a moving frame follows it within the day, so those 30 minutes never
        // enter the count.
        int paradas;
    } casos[] = {{14, 2}, {15, 1}, {16, 0}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.minutos);
        ParametrosReporteDiario p = parametros(kDia, kDia);
        p.minutos_parada = c.minutos;
        int total = 0;
        // The three runs use the same module and the same rows, so the single record after each
        // run also shows that a run replaces the previous result.
        modulo->generar_reporte_diario(p, avisos, total);
        ASSERT_EQ(modulo->VT_reporte_diario->recordCount(), 1);
        EXPECT_EQ(celda(0, "PARADAS").toInt(), c.paradas);
    }
}

TEST_F(RepDiario, DevicesWithoutFramesOrMasterRow)
{
    const QString a = id("A");
    const QString b = id("B");
    const QString c = id("C");
    dia_de_a(a);
    // B: nothing on the day; its last report the evening before, after a power cut; no
    // kilometre row; odometer below its accumulated distance.
    dispositivo(b, QStringLiteral("CAMION B"), QStringLiteral("BBB-222"), 0, -1, 1000, 5);
    trama(b, en(kDia.addDays(-1), 18, 0), 0, kApagado, 4.0, -12.2, -77.1);
    // This frame has no fix but is still the last report. The alert at 17:00 is thus 90 minutes
    // older than it and explains the silence, while the address has to come from the 18:00 frame.
    trama(b, en(kDia.addDays(-1), 18, 30), 0, kApagado, 4.0, 0, 0);
    alerta(b, en(kDia.addDays(-1), 17, 0), QStringLiteral("CORTE DE ENERGIA EXTERNA"));
    // C: a shared copy without its own master row; one frame.
    dispositivo(c, QStringLiteral("CAMION C"), QStringLiteral("CCC-333"), 0.5, 0, 900000, 0, 1);
    trama(c, en(kDia, 10, 0), 10, kApagado, 33.7, -12.3, -77.2);
    kms(c, kDia, 7.125);
    // D: not active, not listed.
    dispositivo(id("D"), QStringLiteral("CAMION D"), QStringLiteral("DDD-444"), 1, 1, 0, 0, 0, 0);
    trama(id("D"), en(kDia, 10, 0), 10, kApagado, 1, -12.3, -77.2);

    // B is listed although it has no kilometre row. The row of another device is enough for the
    // user's devices to be listed, with a distance of 0 where none is stored.
    generar(kDia, kDia);

    ASSERT_EQ(modulo->VT_reporte_diario->recordCount(), 3);
    EXPECT_EQ(celda(0, "ID").toString(), a);
    EXPECT_EQ(celda(1, "ID").toString(), b);
    EXPECT_EQ(celda(2, "ID").toString(), c);
    EXPECT_EQ(celda(1, "NRO").toInt(), 2);
    EXPECT_EQ(celda(2, "NRO").toInt(), 3);

    EXPECT_EQ(celda(1, "NUM_TRAMAS").toInt(), 0);
    EXPECT_EQ(celda(1, "ENCENDIDO").toTime(), QTime(0, 0));
    EXPECT_EQ(celda(1, "APAGADO").toTime(), QTime(0, 0));
    EXPECT_EQ(celda(1, "TOTAL_E").toString(), QStringLiteral("00:00:00"));
    EXPECT_EQ(celda(1, "RECORRIDO").toDouble(), 0);
    EXPECT_EQ(celda(1, "CONSUMO").toDouble(), 0) << "no yield";
    EXPECT_EQ(celda(1, "CONSUMOHORA").toDouble(), 0) << "negative gallons per hour";
    EXPECT_EQ(celda(1, "LAT").toDouble(), 0);
    EXPECT_EQ(celda(1, "LON").toDouble(), 0);
    EXPECT_EQ(celda(1, "URL").toString(), QString()) << "no link to 0,0";
    EXPECT_EQ(celda(1, "DIRECCION").toString(), QStringLiteral("CORTE DE ENERGIA EXTERNA"));
    EXPECT_EQ(celda(1, "GEOCODE").toString(), QStringLiteral("DIR -12.2,-77.1")) << "the last fix before the day's end";
    EXPECT_EQ(celda(1, "ODOMETRO").toInt(), 0);
    EXPECT_EQ(celda(1, "ODOMETROF").toInt(), 0);

    // The unrounded 7.125 km divided by 0.5 (7.12 would give 14.24); base odometer 0 without
    // the master row, so the odometers are the day's own counter.
    EXPECT_DOUBLE_EQ(celda(2, "RECORRIDO").toDouble(), 7.12);
    EXPECT_DOUBLE_EQ(celda(2, "CONSUMO").toDouble(), 14.25);
    EXPECT_EQ(celda(2, "ODOMETRO").toInt(), 33);
    EXPECT_EQ(celda(2, "ODOMETROF").toInt(), 40);
    EXPECT_EQ(celda(2, "NUM_TRAMAS").toInt(), 1);
}

TEST_F(RepDiario, StatusTextsAndProgress)
{
    const QString a = id("A");
    dia_de_a(a);
    punto(QStringLiteral("ALMACEN NORTE"), -12.05, -77.03);
    kms(a, kDia.addDays(1), 3);

    generar(kDia, kDia.addDays(1));

    // The reference text starts with a space of its own, so two spaces follow the plate on the
    // first day. On the second day the reference is empty and only the separating space is left at
    // the end.
    EXPECT_EQ(avisos.estados,
              (QStringList{QStringLiteral("INICIALIZANDO REPORTE DIARIO"),
                           QStringLiteral("RECUPERANDO DATOS DEL DIA: 10/03/2025"),
                           QStringLiteral("GENERANDO REPORTE DIARIO DEL DIA: 10/03/2025"),
                           QStringLiteral("GENERANDO REPORTE DIARIO DEL DIA: 10/03/2025 CAMION A ABC-123  a 0 mts de "
                                          "ALMACEN NORTE"),
                           QStringLiteral("RECUPERANDO DATOS DEL DIA: 11/03/2025"),
                           QStringLiteral("GENERANDO REPORTE DIARIO DEL DIA: 11/03/2025"),
                           // The next day's midnight frame is 6 km from the point: no reference.
                           QStringLiteral("GENERANDO REPORTE DIARIO DEL DIA: 11/03/2025 CAMION A ABC-123 ")}));
    EXPECT_EQ(avisos.maximo, 2);
    EXPECT_EQ(avisos.posiciones, (QList<int>{1, 2}));
    EXPECT_FALSE(avisos.estado_visible);
    EXPECT_FALSE(avisos.progreso_visible);
    // The frame at 00:00:00 of the next day belongs to that day.
    EXPECT_EQ(celda(1, "NUM_TRAMAS").toInt(), 1);
    EXPECT_DOUBLE_EQ(celda(1, "RECORRIDO").toDouble(), 3);
}

TEST_F(RepDiario, NoKilometreRowsGiveAnEmptyReport)
{
    const QString a = id("A");
    dispositivo(a, QStringLiteral("CAMION A"), QStringLiteral("ABC-123"), 25, 1.5, 250500, 50.25);
    trama(a, en(kDia, 8, 0), 30, kEncendido, 1, -12.1, -77.0);

    generar(kDia, kDia);

    EXPECT_TRUE(modulo->VT_reporte_diario->isEmpty());
    EXPECT_TRUE(modulo->VT_reporte_diario_kms->isEmpty());
    // The run ends after its first status text: no day is fetched and the progress is never
    // started, although a frame exists for the day.
    EXPECT_EQ(avisos.estados, QStringList{QStringLiteral("INICIALIZANDO REPORTE DIARIO")});
    EXPECT_FALSE(avisos.estado_visible);
    EXPECT_EQ(avisos.maximo, -1);
}

TEST_F(RepDiario, DaysAreCalendarDaysAcrossMonthEnds)
{
    const QString a = id("A");
    dispositivo(a, QStringLiteral("CAMION A"), QStringLiteral("ABC-123"), 25, 1.5, 0, 0);
    kms(a, QDate(2024, 2, 29), 1);

    // Called directly to test the list of days alone. The range crosses 29 February of a leap
    // year, and one stored row must yield five days, four of them with 0 km.
    modulo->listado_kms(usuario, QDate(2024, 2, 27), QDate(2024, 3, 2));

    MemTable *t = modulo->VT_reporte_diario_kms;
    QList<QDate> dias;
    QList<double> km;
    for (t->first(); !t->eof(); t->next()) {
        dias << t->field(QStringLiteral("FECHA")).asDate();
        km << t->field(QStringLiteral("kms")).asFloat();
        // The number counts devices within a day and not rows, so it is 1 on all five days.
        EXPECT_EQ(t->field(QStringLiteral("NRO")).asInteger(), 1);
        EXPECT_EQ(t->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("CAMION A"));
    }
    EXPECT_EQ(dias, (QList<QDate>{QDate(2024, 2, 27), QDate(2024, 2, 28), QDate(2024, 2, 29), QDate(2024, 3, 1),
                                  QDate(2024, 3, 2)}));
    EXPECT_EQ(km, (QList<double>{0, 0, 1, 0, 0}));
}

TEST_F(RepDiario, ReasonsForADayWithoutPositions)
{
    struct Caso {
        const char *nombre;
        bool historial;
        const char *alerta;   // null: none
        int minutos_antes;    // of the alert, before the last report
        const char *esperado;
    };
    const Caso casos[] = {
        {"never reported", false, nullptr, 0, "SIN SEÑAL GSM/GPRS"},
        {"reported, no alert", true, nullptr, 0, "SIN SEÑAL GSM/GPRS"},
        {"power cut", true, "CORTE DE ENERGIA EXTERNA", 60, "CORTE DE ENERGIA EXTERNA"},
        {"GPS lost", true, "SIN SEÑAL GPS", 719, "FUERA DE COBERTURA GPS - SIN SEÑAL"},
        {"GPS back", true, "SEÑAL GPS", 0, "FUERA DE COBERTURA GPS - SIN SEÑAL"},
        {"alert too old", true, "CORTE DE ENERGIA EXTERNA", 721, "SIN SEÑAL GSM/GPRS"},
        {"other alert", true, "EXCESO DE VELOCIDAD", 10, "SIN SEÑAL GSM/GPRS"},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case has its own device id, E1 to E7, so that neither its rows nor its stored
        // reason can affect the next case.
        const QString d = id("E") + QString::number(++n);
        const QDateTime ultimo = en(kDia.addDays(-3), 20, 0);
        if (c.historial)
            trama(d, ultimo, 0, kApagado, 1, -12.1, -77.0);
        // A later frame after the day's start does not count as the last report.
        trama(d, en(kDia, 6, 0), 0, kApagado, 1, -12.1, -77.0);
        if (c.alerta)
            alerta(d, ultimo.addSecs(-60 * c.minutos_antes), QString::fromUtf8(c.alerta));
        EXPECT_EQ(modulo->evento_sin_posicion(d, QDateTime(kDia, QTime(0, 0))), QString::fromUtf8(c.esperado));
        // The reason is also kept in MT_refs under device and day. This is the entry that the
        // look-up for the following day finds.
        ASSERT_TRUE(modulo->MT_refs->locate(QStringLiteral("ID;FECHA"), QVariantList{d, kDia}));
        EXPECT_EQ(modulo->MT_refs->field(QStringLiteral("alerta")).asString(), QString::fromUtf8(c.esperado));
    }
}

TEST_F(RepDiario, ThePreviousDaysReasonIsReused)
{
    const QString d = id("F");
    trama(d, en(kDia.addDays(-3), 20, 0), 0, kApagado, 1, -12.1, -77.0);
    // One hour before the last report, so the history alone would give the GPS reason. That makes
    // it possible to tell a reused reason from one worked out again.
    alerta(d, en(kDia.addDays(-3), 19, 0), QStringLiteral("SIN SEÑAL GPS"));
    // What the previous day said stands, whatever the history would say now.
    modulo->MT_refs->appendRecord({d, kDia.addDays(-1), QStringLiteral("MOTIVO DEL DIA ANTERIOR")});
    EXPECT_EQ(modulo->evento_sin_posicion(d, QDateTime(kDia, QTime(0, 0))), QStringLiteral("MOTIVO DEL DIA ANTERIOR"));
    // Two days back is not the previous day.
    EXPECT_EQ(modulo->evento_sin_posicion(d, QDateTime(kDia.addDays(2), QTime(0, 0))),
              QStringLiteral("FUERA DE COBERTURA GPS - SIN SEÑAL"));

    // A report of three silent days keeps the first day's reason for the other two.
    const QString g = id("G");
    dispositivo(g, QStringLiteral("CAMION G"), QStringLiteral("GGG-777"), 0, 0, 0, 0);
    trama(g, en(kDia.addDays(-1), 20, 0), 0, kApagado, 1, -12.1, -77.0);
    alerta(g, en(kDia.addDays(-1), 19, 30), QStringLiteral("CORTE DE ENERGIA EXTERNA"));
    // A row of 0 km on the first day is enough for the report to list all three days.
    kms(g, kDia, 0);
    generar(kDia, kDia.addDays(2));
    ASSERT_EQ(modulo->VT_reporte_diario->recordCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(celda(i, "DIRECCION").toString(), QStringLiteral("CORTE DE ENERGIA EXTERNA")) << i;
}

TEST_F(RepDiario, LastPositionAddress)
{
    const QString d = id("H");
    trama(d, en(kDia, 7, 0), 0, kApagado, 1, -12.4, -77.4);
    trama(d, en(kDia, 9, 0), 0, kApagado, 1, 0, 0);
    trama(d, en(kDia.addDays(1), 9, 0), 0, kApagado, 1, -12.9, -77.9);
    const QDateTime fin = QDateTime(kDia, QTime(23, 59, 59));
    // Coordinates other than 0,0 are looked up as given, without turning to the history.
    EXPECT_EQ(modulo->geocode_ultima_posicion(d, fin, -12.5, -77.5), QStringLiteral("DIR -12.5,-77.5"));
    // With 0,0 the newest frame with a fix up to the given moment is used. That is 07:00, since
    // 09:00 has no fix and the other frame lies on the next day.
    EXPECT_EQ(modulo->geocode_ultima_posicion(d, fin, 0, 0), QStringLiteral("DIR -12.4,-77.4"));
    EXPECT_EQ(modulo->geocode_ultima_posicion(id("Z"), fin, 0, 0), QString()) << "never had a fix";
    // The second look-up of a point comes from the address cache.
    const int llamadas = geocoder.count();
    EXPECT_EQ(modulo->geocode_ultima_posicion(d, fin, 0, 0), QStringLiteral("DIR -12.4,-77.4"));
    EXPECT_EQ(geocoder.count(), llamadas);
}

TEST_F(RepDiario, AFailureKeepsTheFinishedRows)
{
    const QString a = id("A");
    dia_de_a(a);
    kms(a, kDia.addDays(1), 1);
    // This text comes after the first day is finished and before the second has produced a row, so
    // exactly one row must survive.
    avisos.fallar_en = QStringLiteral("RECUPERANDO DATOS DEL DIA: 11/03/2025");

    try {
        generar(kDia, kDia.addDays(1));
        // FAIL leaves the test at once, so the checks after the try block run only when the
        // exception arrived.
        FAIL() << "the failure did not reach the caller";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("FALLO DE PRUEBA"));
        EXPECT_EQ(e.className(), QStringLiteral("EPrueba"));
    }
    ASSERT_EQ(modulo->VT_reporte_diario->recordCount(), 1);
    EXPECT_EQ(celda(0, "FECHA").toDate(), kDia);
    EXPECT_FALSE(modulo->VT_reporte_diario->controlsDisabled());
    // Browse state shows that no record was left half edited, and enabled controls that the table
    // can be displayed again after the failure.
    EXPECT_EQ(modulo->VT_reporte_diario->state(), DataSetState::Browse);
    EXPECT_FALSE(avisos.estado_visible);
    EXPECT_FALSE(avisos.progreso_visible);

    // The next run starts from an empty table.
    avisos.fallar_en.clear();
    // Two rows, not three: the row kept from the failed run must not be added to the new result.
    generar(kDia, kDia.addDays(1));
    EXPECT_EQ(modulo->VT_reporte_diario->recordCount(), 2);
}

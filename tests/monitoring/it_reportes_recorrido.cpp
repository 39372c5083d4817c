// The trip-analysis module against the sandbox MariaDB: a database of its own loaded with
// db/schema.sql and db/demo.sql (the Lima fleet, yesterday a working day), small histories of
// its own, and a loopback geocoder that answers at once and counts the lookups.
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_reportes_recorrido.h"
#include "Da_zaruruzeza.h"
#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "base/Clock.h"
#include "base/Numbers.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <numbers>

// googletest finds PrintTo by argument-dependent lookup, and QString and QStringList live in the
// global namespace, so these two overloads must stay outside the anonymous namespace below.
// Without them a failed EXPECT_EQ would print a generic dump instead of readable text.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace {

const QString kCamion1 = QStringLiteral("864507031245871"); // BXT-482, parked at the Ate warehouse at night
const QString kCamion2 = QStringLiteral("864507031245889"); // BXT-517
// User whose points of interest the fixture loads. It has to be a user of the demo data, because
// the tests expect ALMACÉN CENTRAL ATE among those points.
constexpr int kUsuarioDemo = 4558;
// Device that exists only inside SmallHistoryRowByRow, which inserts its rows and deletes them
// again.
const QString kPrueba = QStringLiteral("ZRZTRIP0001");

// Creating, dropping and connecting all take the name from here, so they cannot drift apart.
QString base_datos() { return TestDatabase::prefix(QStringLiteral("trip")); }

Connection::Settings sandbox() { return TestDatabase::settings(base_datos()); }

// Uses the real calendar date, not Clock, so a test that fixes Clock does not move this day.
QDateTime ayer(int h, int m, int s = 0) { return QDateTime(QDate::currentDate().addDays(-1), QTime(h, m, s)); }

// Encodes the image in memory so that the ICONO column can be compared byte for byte. This works
// as long as the module stores its icons as PNG made from the same images.
QByteArray png(const QImage &imagen)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    imagen.save(&buf, "PNG");
    return bytes;
}

// Plain copy of one row of MT_rep_recorrido, so that a test can look at neighbouring rows without
// moving the table's cursor. The figures stay QVariant because a header row has them null, which
// must be told apart from a 0.
struct FilaTabla {
    QString tipo; // "C" header, "V" trip, "P" stop
    QDateTime fecha, fecha_fin;
    QString inicio, fin, referencia, duracion, ralenti, placa, conductor, descripcion;
    QVariant kms, consumo, max_vel, odometro;
    QByteArray icono;
};

// The database is loaded once for the suite and shared by its tests, while the module, the icons
// and the geocoder's counter are new for each test. A test that writes rows therefore has to
// remove them itself.
class ReportesRecorrido : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!TestEnv::available())
            return;
        const QString error = TestDatabase::create(base_datos(), true);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    static void TearDownTestSuite()
    {
        if (!TestEnv::available())
            return;
        TestDatabase::drop(base_datos());
    }

    // TesviCore and Rastreo are process-wide and survive from one test to the next; Dat_zaruruzeza
    // and the module are rebuilt each time. The icons come before the module, whose trip and stop
    // rows carry them.
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        if (!TesviCore)
            TesviCore = new TTesviCore(nullptr, carpeta.path());
        if (!Rastreo)
            Rastreo = new TRastreo;
        // The address cache outlives the test. Left filled, it would answer positions seen by an
        // earlier test and the lookup counts would come out too low.
        Rastreo->GeoCache_Clear();
        Dat_zaruruzeza = new TDat_zaruruzeza(nullptr, carpeta.path());

        // Each answer carries its own number, so the text of an address tells which lookup
        // produced it: the second request gets DIRECCION 2. A position that is looked up twice
        // would show two different addresses.
        geocoder.route(QStringLiteral("/nominatim/reverse"), [this](const FakeHttpCall &) {
            const int n = ++respuestas;
            return FakeHttpServer::reply(
                200, QStringLiteral("<reversegeocode><result place_id=\"1\">DIRECCION %1</result></reversegeocode>")
                         .arg(n)
                         .toUtf8());
        });
        // Overrides are global, so they are emptied before this test sets its own; the module's
        // lookups then go to the loopback server.
        Settings::clearOverrides();
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), geocoder.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/timeout_ms"), 3000);

        db.setSettings(sandbox());
        modulo = std::make_unique<TDat_reportes_recorrido>(nullptr, &db);
        // The user has to be in the parameter before iniciar_p_interes, which loads the points for
        // that user.
        modulo->Q_p_interes->param(QStringLiteral("usuario")).setValue(kUsuarioDemo);
        modulo->iniciar_p_interes();
    }

    // googletest calls this even when SetUp skipped the test or failed. The pointers may then
    // still be null, which reset and delete both accept. The module goes before the icons, and
    // Clock::reset undoes a time fixed by the test.
    void TearDown() override
    {
        modulo.reset();
        delete Dat_zaruruzeza;
        Dat_zaruruzeza = nullptr;
        Settings::clearOverrides();
        Clock::reset();
    }

    // Walks the whole table and leaves its cursor at the end, so a check on the current row has to
    // come before this call.
    std::vector<FilaTabla> tabla() const
    {
        std::vector<FilaTabla> out;
        MemTable *t = modulo->MT_rep_recorrido;
        for (t->first(); !t->eof(); t->next()) {
            FilaTabla f;
            const auto s = [&](const char *n) { return t->field(QString::fromLatin1(n)).asString(); };
            const auto v = [&](const char *n) { return t->field(QString::fromLatin1(n)).value(); };
            f.inicio = s("INICIO");
            f.icono = t->field(QStringLiteral("ICONO")).asBytes();
            // The table has no type column, so the kind is worked out: INICIO equal to ESTACIONADO
            // is a stop, any other row without an icon is a header, and the rest are trips. The
            // order matters, since a stop has an icon too and would otherwise pass for a trip.
            f.tipo = f.inicio == QLatin1String("ESTACIONADO") ? QStringLiteral("P")
                     : f.icono.isEmpty()                     ? QStringLiteral("C")
                                                             : QStringLiteral("V");
            f.fecha = t->field(QStringLiteral("FECHA")).asDateTime();
            f.fecha_fin = t->field(QStringLiteral("FECHA_FIN")).asDateTime();
            f.fin = s("FIN");
            f.referencia = s("REFERENCIA");
            f.duracion = s("DURACION");
            f.ralenti = s("TIEMPO_RALENTI");
            f.placa = s("PLACA");
            f.conductor = s("CONDUCTOR");
            f.descripcion = s("DESCRIPCION");
            f.kms = v("KMS");
            f.consumo = v("CONSUMO");
            f.max_vel = v("MAX_VEL");
            f.odometro = v("ODOMETRO");
            out.push_back(f);
        }
        return out;
    }

    // Counts with SQL written in the test, which gives an expected value that does not depend on
    // the module's own queries.
    qint64 contar(const QString &sql, const SqlParams &p) { return db.scalar(sql, p).toLongLong(); }

    QTemporaryDir carpeta;
    FakeHttpServer geocoder;
    // Lookups answered so far. Atomic, so the handler may run on another thread than the test that
    // reads it.
    std::atomic<int> respuestas{0};
    Connection db;
    // Declared after db, whose address it holds, so it is also destroyed before db.
    std::unique_ptr<TDat_reportes_recorrido> modulo;
};

} // namespace

TEST_F(ReportesRecorrido, DemoDayHistoryDistanceAndFuel)
{
    const QDateTime desde = ayer(0, 0);
    const QDateTime hasta = ayer(23, 59, 59);
    SqlQuery *h = modulo->Q_historico;
    // The sensor range must be set before the history is read, as the percentage field is
    // calculated from it. 10 and 2 leave a span of 8, the divisor in the PORC_SENSOR1 check below.
    modulo->v_sensor1 = 10;
    modulo->v_sensor1_min = 2;
    modulo->georeferencia = true;
    modulo->Q_dispositivo->param(QStringLiteral("id")).setValue(kCamion1);
    // Opened for the plate: the history's PLACA is checked below, whereas the visits test leaves
    // this query closed and gets an empty plate.
    modulo->Q_dispositivo->open();

    ASSERT_TRUE(modulo->consultar_historico(kCamion1, desde, hasta));
    // BETWEEN includes both ends, so readings exactly at 00:00:00 and 23:59:59 count on both
    // sides.
    EXPECT_EQ(h->recordCount(),
              contar(QStringLiteral("select count(*) from historial where ID_DISPOSITIVO = :i and FECHA between :a and :b"),
                     {{"i", kCamion1}, {"a", desde}, {"b", hasta}}));
    QDateTime anterior;
    // Read before the loop, which relies on consultar_historico leaving the cursor on the first
    // row.
    const double contador_inicio = h->field(QStringLiteral("RECORRIDO")).asFloat();
    for (h->first(); !h->eof(); h->next()) {
        const QDateTime f = h->field(QStringLiteral("FECHA")).asDateTime();
        EXPECT_TRUE(!anterior.isValid() || anterior <= f);
        EXPECT_GE(f, desde);
        EXPECT_LE(f, hasta);
        anterior = f;
    }
    // Once the loop hits the end the cursor still rests on the last row, so this is the day's
    // final counter value.
    const double contador_fin = h->field(QStringLiteral("RECORRIDO")).asFloat();

    double recorrido = 0;
    double consumo = 0;
    // The last argument is the yield, distance per unit of fuel. A distance of 100 at a yield of
    // 25 gives 4.00.
    modulo->recorrido_consumo(recorrido, consumo, 25);
    // The device's own distance counter went up by about as much over the day.
    EXPECT_GT(recorrido, 20);
    // The module's distance and the device's counter are separate measurements, so they may differ
    // by 3 percent: a counter rise of 100 accepts 97 to 103.
    EXPECT_NEAR(recorrido, contador_fin - contador_inicio, 0.03 * (contador_fin - contador_inicio));
    EXPECT_DOUBLE_EQ(recorrido, Numbers::roundTo(recorrido, 2));
    // The fuel comes from the distance already rounded to two decimals, not from the raw sum.
    EXPECT_DOUBLE_EQ(consumo, Numbers::roundTo(recorrido / 25, 2));
    EXPECT_EQ(h->recNo(), 1) << "left on the first row";
    // A yield of 0 has to give 0 fuel, not the result of a division by zero.
    modulo->recorrido_consumo(recorrido, consumo, 0);
    EXPECT_EQ(consumo, 0);

    // Calculated fields of the first row: parked at night next to the Ate warehouse.
    EXPECT_FALSE(h->field(QStringLiteral("ENCENDIDO")).asBoolean());
    EXPECT_EQ(h->field(QStringLiteral("HORA")).asTime(), h->field(QStringLiteral("FECHA")).asDateTime().time());
    const double s1 = h->field(QStringLiteral("SENSOR1")).asFloat();
    // A reading of 0 would give 0 percent under nearly any formula, so the next check would prove
    // nothing.
    ASSERT_NE(s1, 0);
    // The minimum shortens the span but is not taken off the reading: a reading of 4 gives 4 * 100
    // / 8 = 50, not (4 - 2) * 100 / 8 = 25.
    EXPECT_DOUBLE_EQ(h->field(QStringLiteral("PORC_SENSOR1")).asFloat(), Numbers::roundTo(std::fabs(s1) * 100 / 8, 2)) << "the reading is not offset";
    EXPECT_EQ(h->field(QStringLiteral("PORC_SENSOR2")).asFloat(), 0) << "no calibration";
    const QString referencia = h->field(QStringLiteral("REFERENCIA")).asString();
    // The text starts with a space because it is made to follow another word; a stop row puts
    // "Estacionado " before it, hence the double space expected in other tests.
    EXPECT_TRUE(referencia.startsWith(QLatin1String(" a "))) << referencia.toStdString();
    EXPECT_TRUE(referencia.endsWith(QStringLiteral(" mts de ALMACÉN CENTRAL ATE"))) << referencia.toStdString();
    EXPECT_EQ(h->field(QStringLiteral("PLACA")).asString(), QStringLiteral("BXT-482"));
    EXPECT_TRUE(h->field(QStringLiteral("GEOCODE")).asString().isEmpty());
    EXPECT_EQ(respuestas.load(), 0) << "the history never looks an address up";
}

TEST_F(ReportesRecorrido, GeocodeShowsTheCachedAddress)
{
    ASSERT_TRUE(modulo->consultar_historico(kCamion1, ayer(0, 0), ayer(23, 59, 59)));
    SqlQuery *h = modulo->Q_historico;
    // The row itself does not matter; it only has to be the same one before and after the refresh.
    h->setRecNo(3);
    const double lat = h->field(QStringLiteral("LAT")).asFloat();
    const double lon = h->field(QStringLiteral("LON")).asFloat();
    // The key must come from GeoKey with the row's own coordinates, since the module looks the
    // address up by that same key.
    Rastreo->GeoCache_Set(TRastreo::GeoKey(lat, lon), QStringLiteral("AV. NICOLÁS AYLLÓN 2450"));
    // GEOCODE was worked out while the cache was still empty, so the rows have to be read again.
    // The cursor is then put back on row 3, as its place after a refresh is not relied on.
    h->refresh();
    h->setRecNo(3);
    EXPECT_EQ(h->field(QStringLiteral("GEOCODE")).asString(), QStringLiteral("AV. NICOLÁS AYLLÓN 2450"));
}

TEST_F(ReportesRecorrido, DemoDaySplitsIntoTripsAndStops)
{
    ASSERT_TRUE(modulo->consultar_historico(kCamion1, ayer(0, 0), ayer(23, 59, 59)));
    double recorrido = 0;
    double consumo = 0;
    // Total for the whole day, kept to compare with the sum of the trips at the end.
    modulo->recorrido_consumo(recorrido, consumo, 25);
    // consulta_recorrido adds its rows to those already there, so a report that should stand alone
    // starts from an emptied table.
    modulo->MT_rep_recorrido->emptyTable();
    // 15 is the shortest stop in minutes, which the loop checks as 15 * 60 seconds, and 25 is the
    // yield used for CONSUMO.
    modulo->consulta_recorrido(QStringLiteral("PE"), QStringLiteral("CAMIÓN 01"), 15, 30, 25, true, true);
    EXPECT_EQ(modulo->MT_rep_recorrido->recNo(), 1) << "left on the first row";

    const std::vector<FilaTabla> filas = tabla();
    ASSERT_GE(filas.size(), 7u);
    EXPECT_EQ(filas[0].tipo, QStringLiteral("C"));
    EXPECT_EQ(filas[0].inicio, QStringLiteral("CAMIÓN 01"));

    int viajes = 0;
    int paradas = 0;
    double kms = 0;
    const QByteArray icono_viaje = png(Dat_zaruruzeza->imagen_icono(28));
    const QByteArray icono_parada = png(Dat_zaruruzeza->imagen_icono(29));
    // Starts at 1 because row 0 is the header, which has no trip or stop data.
    for (size_t i = 1; i < filas.size(); ++i) {
        const FilaTabla &f = filas[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(f.placa, QStringLiteral("BXT-482"));
        EXPECT_EQ(f.conductor, QStringLiteral("JUAN CARLOS QUISPE MAMANI"));
        EXPECT_EQ(f.descripcion, QStringLiteral("CAMIÓN 01"));
        EXPECT_LE(f.fecha, f.fecha_fin);
        if (i > 1) {
            EXPECT_GE(f.fecha, filas[i - 1].fecha) << "time order";
        }
        EXPECT_FALSE(f.duracion.isEmpty());
        // EN RUTA marks a trip that was still going when the history ended; any other end is a
        // plain address.
        EXPECT_TRUE(f.fin.startsWith(QLatin1String("DIRECCION ")) || f.fin.startsWith(QLatin1String("EN RUTA: ")));
        if (f.tipo == QLatin1String("P")) {
            ++paradas;
            EXPECT_EQ(f.icono, icono_parada);
            EXPECT_EQ(f.kms.toDouble(), 0);
            EXPECT_EQ(f.ralenti, QStringLiteral("0"));
            EXPECT_GE(f.fecha.secsTo(f.fecha_fin), 15 * 60);
        } else {
            ASSERT_EQ(f.tipo, QStringLiteral("V"));
            ++viajes;
            EXPECT_EQ(f.icono, icono_viaje);
            EXPECT_GT(f.kms.toDouble(), 0);
            EXPECT_DOUBLE_EQ(f.consumo.toDouble(), Numbers::roundTo(f.kms.toDouble() / 25, 2));
            EXPECT_GT(f.max_vel.toDouble(), 0);
            kms += f.kms.toDouble();
            // A trip after a stop starts at that stop's address, and ends where the next stop is.
            if (i > 1 && filas[i - 1].tipo == QLatin1String("P")) {
                // The address and time on both sides of a stop must match exactly, otherwise the
                // report would show a gap or an overlap between consecutive rows.
                EXPECT_EQ(f.inicio, filas[i - 1].fin);
                EXPECT_EQ(f.fecha, filas[i - 1].fecha_fin);
            }
            if (i + 1 < filas.size() && filas[i + 1].tipo == QLatin1String("P")) {
                EXPECT_EQ(f.fin, filas[i + 1].fin);
                EXPECT_EQ(f.fecha_fin, filas[i + 1].fecha);
            }
        }
    }
    EXPECT_GE(viajes, 3);
    EXPECT_GE(paradas, 3);
    // The night at the warehouse: the first stop, next to the point of interest.
    EXPECT_EQ(filas[1].tipo, QStringLiteral("P"));
    EXPECT_TRUE(filas[1].referencia.startsWith(QLatin1String("Estacionado  a "))) << filas[1].referencia.toStdString();
    EXPECT_TRUE(filas[1].referencia.endsWith(QStringLiteral("ALMACÉN CENTRAL ATE")));
    // The day ends parked there again: no trip still going.
    EXPECT_EQ(filas.back().tipo, QStringLiteral("P"));
    // valueAt reads the last history row without moving the cursor. The final stop has to be
    // closed with that row's time, as no later departure exists to end it.
    EXPECT_EQ(filas.back().fecha_fin, modulo->Q_historico->valueAt(modulo->Q_historico->recordCount() - 1,
                                                                     modulo->Q_historico->field(QStringLiteral("FECHA")))
                                          .toDateTime());
    // The trips cover the day's distance but for the drift while parked.
    EXPECT_NEAR(kms, recorrido, 0.03 * recorrido);
    // One lookup per stop position (the trip before a stop shares its address); the two nights
    // at the warehouse share one cache key.
    std::set<QString> direcciones;
    for (const FilaTabla &f : filas)
        if (f.tipo == QLatin1String("P"))
            direcciones.insert(f.fin);
    // Works because every answer has its own number: a second lookup of a known position would add
    // a new address as well as a new count. Five stops with the first and last at one place mean
    // four addresses and four lookups.
    EXPECT_EQ(respuestas.load(), int(direcciones.size()));
    EXPECT_LT(respuestas.load(), paradas);
    const int consultas = respuestas.load();

    // Again over the same day: every address comes from the cache.
    modulo->consulta_recorrido(QStringLiteral("PE"), QStringLiteral("CAMIÓN 01"), 15, 30, 25, true, true);
    EXPECT_EQ(respuestas.load(), consultas);
    // The second run was added below the first, so the table holds each row twice, header
    // included.
    EXPECT_EQ(modulo->MT_rep_recorrido->recordCount(), int(2 * filas.size()));
}

TEST_F(ReportesRecorrido, EachDeviceKeepsItsHeaderPlateAndDriver)
{
    // Emptied once, before the loop: both devices must end up in the same table, one block after
    // the other.
    modulo->MT_rep_recorrido->emptyTable();
    for (const auto &[id, etiqueta] : {std::pair{kCamion1, QStringLiteral("UNO")}, std::pair{kCamion2, QStringLiteral("DOS")}}) {
        // consulta_recorrido works on the history currently open, so each device's history has to
        // be read just before its report.
        ASSERT_TRUE(modulo->consultar_historico(id, ayer(0, 0), ayer(23, 59, 59)));
        modulo->consulta_recorrido(QStringLiteral("PE"), etiqueta, 15, 30, 0, true, true);
    }
    const std::vector<FilaTabla> filas = tabla();
    QString dispositivo;
    QStringList cabeceras;
    for (const FilaTabla &f : filas) {
        if (f.tipo == QLatin1String("C")) {
            // A header opens a block, and the rows after it belong to this device until the next
            // header.
            dispositivo = f.inicio;
            cabeceras << dispositivo;
        } else {
            EXPECT_EQ(f.descripcion, dispositivo) << "a row under another device's header";
            EXPECT_EQ(f.consumo.toDouble(), 0) << "yield 0 burns nothing";
        }
        EXPECT_EQ(f.placa, dispositivo == QLatin1String("UNO") ? QStringLiteral("BXT-482") : QStringLiteral("BXT-517"));
        EXPECT_EQ(f.conductor, dispositivo == QLatin1String("UNO") ? QStringLiteral("JUAN CARLOS QUISPE MAMANI")
                                                                   : QStringLiteral("LUIS ALBERTO FLORES RAMOS"));
    }
    // The exact list also proves that no header is missing, repeated or out of order.
    EXPECT_EQ(cabeceras, (QStringList{"UNO", "DOS"}));
    EXPECT_EQ(filas.front().tipo, QStringLiteral("C"));
}

TEST_F(ReportesRecorrido, SmallHistoryRowByRow)
{
    // A device of this test: parked 20 minutes next to a point of interest, a 3 km trip, parked
    // 17 minutes, then 2 km more when the history ends.
    const double lat0 = -12.1;
    const double lon0 = -77.0;
    // Degrees of latitude in one kilometre on a sphere of radius 6371 km: 1 / 111.19, about
    // 0.008993. The longitude stays fixed, so distances run along a meridian and need no cosine
    // correction.
    const double km = 1 / (6371 * std::numbers::pi / 180);
    // Clears what a run that stopped halfway may have left; duplicates would change the row counts
    // below.
    db.execute(QStringLiteral("delete from historial where ID_DISPOSITIVO = :i"), {{"i", kPrueba}});
    db.execute(QStringLiteral("delete from dispositivos where ID = :i"), {{"i", kPrueba}});
    db.execute(QStringLiteral("delete from p_interes where usuario = 99001"));
    // ID_MAIL is the column that the report shows as PLACA, so ZRZ-001 is the plate expected
    // later.
    db.execute(QStringLiteral("insert into dispositivos (USUARIO, ID, DESCRIPCION, CONDUCTOR, ID_MAIL) "
                              "values (99001, :i, 'PRUEBA', 'CONDUCTOR DE PRUEBA', 'ZRZ-001')"),
               {{"i", kPrueba}});
    // 0.05 km north of the parking place, which gives the "50 mts" in the reference text.
    db.execute(QStringLiteral("insert into p_interes (usuario, descripcion, lat, lon) values (99001, 'BASE DE PRUEBA', :la, :lo)"),
               {{"la", lat0 + 0.05 * km}, {"lo", lon0}});
    const QDateTime t0(QDate(2025, 3, 10), QTime(8, 0));
    // One reading: minute after t0, kilometres north of lat0, speed, state text and the device's
    // own counter, which starts at 100 so that it cannot be mistaken for the distance.
    struct R {
        int minuto;
        double km;
        double vel;
        const char *estado;
        double odo;
    };
    std::vector<R> filas;
    // Both ends are included, so the 21 readings from minute 0 to 20 span exactly 20 minutes,
    // above the 15 minute minimum.
    for (int m = 0; m <= 20; ++m)
        filas.push_back({m, 0, 0, "000000000000", 100});
    filas.push_back({21, 1, 40, "000010000000", 101});
    filas.push_back({22, 2, 45, "000010000000", 102});
    // At minute 23 the vehicle is already at kilometre 3 with speed 0 but still has the state text
    // of the moving rows. The stop is expected to count from this reading, which makes it 17
    // minutes long.
    for (int m = 23; m <= 40; ++m)
        filas.push_back({m, 3, 0, m == 23 ? "000010000000" : "000000000000", 103});
    filas.push_back({41, 4, 50, "000010000000", 104});
    filas.push_back({42, 5, 50, "000010000000", 105});
    for (const R &r : filas)
        db.execute(QStringLiteral("insert into historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, DIRECCION, "
                                  "RECORRIDO) values (:i, :f, :la, :lo, :v, :e, 0, :o)"),
                   {{"i", kPrueba}, {"f", t0.addSecs(60 * r.minuto)}, {"la", lat0 + r.km * km}, {"lo", lon0},
                    {"v", r.vel}, {"e", QString::fromLatin1(r.estado)}, {"o", r.odo}});

    // The fixture loaded the demo user's points; the reference needs those of user 99001, so the
    // query is opened again with the new parameter.
    modulo->Q_p_interes->param(QStringLiteral("usuario")).setValue(99001);
    modulo->iniciar_p_interes();
    const QDateTime ahora(QDate(2025, 3, 11), QTime(9, 30));
    // The header row is stamped with the current time, so the clock is fixed to make it
    // predictable. TearDown releases it.
    Clock::setFixed(ahora);
    modulo->MT_rep_recorrido->emptyTable();
    ASSERT_TRUE(modulo->consultar_historico(kPrueba, t0, t0.addSecs(3600)));
    modulo->consulta_recorrido(QStringLiteral("PE"), QStringLiteral("PRUEBA"), 15, 30, 10, false, false);

    const std::vector<FilaTabla> t = tabla();
    // Header, stop 0 to 20, trip 20 to 23, stop 23 to 40 and the unfinished trip 40 to 42.
    ASSERT_EQ(t.size(), 5u);
    const auto hora = [&](int minuto) { return t0.addSecs(60 * minuto); };

    EXPECT_EQ(t[0].tipo, QStringLiteral("C"));
    EXPECT_EQ(t[0].fecha, ahora);
    EXPECT_EQ(t[0].inicio, QStringLiteral("PRUEBA"));
    EXPECT_TRUE(t[0].descripcion.isEmpty());
    // A header leaves its figures null instead of 0, so it cannot be read as a trip without
    // distance.
    EXPECT_TRUE(t[0].kms.isNull());
    EXPECT_EQ(t[0].placa, QStringLiteral("ZRZ-001"));

    EXPECT_EQ(t[1].tipo, QStringLiteral("P"));
    EXPECT_EQ(t[1].fecha, hora(0));
    EXPECT_EQ(t[1].fecha_fin, hora(20));
    EXPECT_EQ(t[1].fin, QStringLiteral("DIRECCION 1"));
    EXPECT_EQ(t[1].referencia, QStringLiteral("Estacionado  a 50 mts de BASE DE PRUEBA"));
    EXPECT_EQ(t[1].duracion, QStringLiteral("20 minuto(s)"));
    EXPECT_EQ(t[1].ralenti, QStringLiteral("0"));
    EXPECT_EQ(t[1].odometro.toDouble(), 100);

    EXPECT_EQ(t[2].tipo, QStringLiteral("V"));
    // The trip starts at the last parked reading, minute 20, and not at the first moving one. The
    // stretch from kilometre 0 to 1 is thus included, giving 3 km in 3 minutes.
    EXPECT_EQ(t[2].fecha, hora(20));
    EXPECT_EQ(t[2].fecha_fin, hora(23));
    EXPECT_EQ(t[2].inicio, QStringLiteral("DIRECCION 1"));
    EXPECT_EQ(t[2].fin, QStringLiteral("DIRECCION 2"));
    EXPECT_TRUE(t[2].referencia.isEmpty());
    EXPECT_DOUBLE_EQ(t[2].kms.toDouble(), 3);
    // 3 km at a yield of 10. The top speed below is the higher of the readings 40 and 45.
    EXPECT_DOUBLE_EQ(t[2].consumo.toDouble(), 0.3);
    EXPECT_DOUBLE_EQ(t[2].max_vel.toDouble(), 45);
    EXPECT_EQ(t[2].duracion, QStringLiteral("3 minuto(s)"));
    // Idle time has three forms: "0" on a stop, a clock text on a finished trip and an empty text
    // on the trip still going.
    EXPECT_EQ(t[2].ralenti, QStringLiteral("00:00:00"));
    EXPECT_EQ(t[2].odometro.toDouble(), 103);
    EXPECT_EQ(t[2].placa, QStringLiteral("ZRZ-001"));
    EXPECT_EQ(t[2].conductor, QStringLiteral("CONDUCTOR DE PRUEBA"));
    EXPECT_EQ(t[2].descripcion, QStringLiteral("PRUEBA"));

    EXPECT_EQ(t[3].tipo, QStringLiteral("P"));
    EXPECT_EQ(t[3].fecha, hora(23));
    EXPECT_EQ(t[3].fecha_fin, hora(40));
    EXPECT_EQ(t[3].fin, QStringLiteral("DIRECCION 2"));
    EXPECT_EQ(t[3].duracion, QStringLiteral("17 minuto(s)"));

    EXPECT_EQ(t[4].tipo, QStringLiteral("V"));
    EXPECT_EQ(t[4].fecha, hora(40));
    EXPECT_EQ(t[4].fecha_fin, hora(42));
    EXPECT_EQ(t[4].inicio, QStringLiteral("DIRECCION 2"));
    // The history ends without a stop, so the end address is that of the last reading, marked as
    // still on the road.
    EXPECT_EQ(t[4].fin, QStringLiteral("EN RUTA: DIRECCION 3"));
    // From kilometre 3 to 5; at a yield of 10 that is 0.2 of fuel.
    EXPECT_DOUBLE_EQ(t[4].kms.toDouble(), 2);
    EXPECT_DOUBLE_EQ(t[4].consumo.toDouble(), 0.2);
    EXPECT_EQ(t[4].odometro.toDouble(), 105);
    EXPECT_TRUE(t[4].ralenti.isEmpty());
    // One lookup for each stop and one for the end of the open trip; the trips beside a stop reuse
    // its address.
    EXPECT_EQ(respuestas.load(), 3);

    // The geocoder got each position as a number text with a point.
    const QList<FakeHttpCall> llamadas = geocoder.calls(QStringLiteral("/nominatim/reverse"));
    ASSERT_EQ(llamadas.size(), 3);
    // The second lookup is the stop at kilometre 3. The tolerance of 1e-9 degrees is about a tenth
    // of a millimetre, so a rounded or cut coordinate would fail.
    EXPECT_NEAR(llamadas[1].query.queryItemValue(QStringLiteral("lat")).toDouble(), lat0 + 3 * km, 1e-9);

    // An empty history gives its header alone.
    modulo->MT_rep_recorrido->emptyTable();
    // A period before the first reading: the query finds nothing and returns false, yet the report
    // after it must still write the device's header.
    EXPECT_FALSE(modulo->consultar_historico(kPrueba, t0.addDays(-2), t0.addDays(-1)));
    modulo->consulta_recorrido(QStringLiteral("PE"), QStringLiteral("VACIO"), 15, 30, 10, false, false);
    const std::vector<FilaTabla> vacia = tabla();
    ASSERT_EQ(vacia.size(), 1u);
    EXPECT_EQ(vacia[0].inicio, QStringLiteral("VACIO"));
    EXPECT_EQ(vacia[0].fecha, ahora);

    // The other tests share this database, so the device, its readings and its point are removed.
    // A failed ASSERT leaves before this, and the deletes at the start cover that case.
    db.execute(QStringLiteral("delete from historial where ID_DISPOSITIVO = :i"), {{"i", kPrueba}});
    db.execute(QStringLiteral("delete from dispositivos where ID = :i"), {{"i", kPrueba}});
    db.execute(QStringLiteral("delete from p_interes where usuario = 99001"));
}

TEST_F(ReportesRecorrido, EventsAreReadOncePerQuery)
{
    const QDateTime desde = ayer(0, 0);
    const QDateTime hasta = ayer(23, 59, 59);
    EXPECT_FALSE(modulo->consultar_eventos(kCamion1, desde, hasta)) << "nothing asked for yet";
    EXPECT_FALSE(modulo->Q_eventos->active());
    // A one-shot request: consultar_eventos reads only while this is true and sets it back to
    // false, so later calls keep the rows already loaded.
    modulo->datos_eventos = true;
    ASSERT_TRUE(modulo->consultar_eventos(kCamion1, desde, hasta));
    EXPECT_FALSE(modulo->datos_eventos);
    EXPECT_EQ(modulo->Q_eventos->recordCount(),
              contar(QStringLiteral("select count(*) from alertas where ID_DISPOSITIVO = :i and FECHA between :a and :b"),
                     {{"i", kCamion1}, {"a", desde}, {"b", hasta}}));
    QDateTime anterior;
    for (modulo->Q_eventos->first(); !modulo->Q_eventos->eof(); modulo->Q_eventos->next()) {
        const QDateTime f = modulo->Q_eventos->field(QStringLiteral("FECHA")).asDateTime();
        EXPECT_TRUE(!anterior.isValid() || anterior <= f);
        anterior = f;
    }
    // The alert filter of the same period, every kind: the same alerts, keyed by position text.
    SqlQuery *f = modulo->Q_filtroAlertas;
    f->param(QStringLiteral("id")).setValue(kCamion1);
    f->param(QStringLiteral("fec_ini")).setValue(desde);
    f->param(QStringLiteral("fec_fin")).setValue(hasta);
    // As a LIKE pattern, % matches any alert kind.
    f->param(QStringLiteral("alerta")).setValue(QStringLiteral("%"));
    f->open();
    EXPECT_EQ(f->recordCount(), modulo->Q_eventos->recordCount());
    // The key starts with the latitude written with a decimal point; Lima lies at about 12 degrees
    // south.
    EXPECT_TRUE(f->field(QStringLiteral("LLAVE")).asString().startsWith(QLatin1String("-12.")));

    // Another device without a new query: the events stay those already read.
    EXPECT_TRUE(modulo->consultar_eventos(kCamion2, desde, hasta));
    EXPECT_EQ(modulo->Q_eventos->param(QStringLiteral("id_dispositivo")).value().toString(), kCamion1);
}

TEST_F(ReportesRecorrido, VisitsHoursAndEvaluationOfADemoDay)
{
    const QDateTime desde = ayer(0, 0);
    const QDateTime hasta = ayer(23, 59, 59);
    ASSERT_TRUE(modulo->consultar_historico(kCamion1, desde, hasta));
    SqlQuery *h = modulo->Q_historico;
    const Field &fecha = h->field(QStringLiteral("FECHA"));
    const QDateTime primera = h->valueAt(0, fecha).toDateTime();
    const QDateTime ultima = h->valueAt(h->recordCount() - 1, fecha).toDateTime();

    // Must be set before the report, which uses it to decide whether a reading counts as being at
    // a point.
    modulo->radio_pinteres = 0.2;
    modulo->reporte_p_interes();
    MemTable *v = modulo->VT_recorrido_puntos;
    ASSERT_GE(v->recordCount(), 2);
    v->first();
    EXPECT_EQ(v->field(QStringLiteral("PUNTO")).asString(), QStringLiteral("ALMACÉN CENTRAL ATE"));
    EXPECT_EQ(v->field(QStringLiteral("FECHA")).asDateTime(), primera) << "the day starts inside the radius";
    // A finished visit has code 0 and a departure time; the one still open at the end of the
    // history has 7001 and a null departure.
    EXPECT_EQ(v->field(QStringLiteral("CODIGO")).asInteger(), 0) << "closed when the truck left";
    EXPECT_EQ(v->field(QStringLiteral("TOTAL")).asString(),
              TTesviCore::Ahoras(primera.secsTo(v->field(QStringLiteral("FECHA_SALIDA")).asDateTime())));
    EXPECT_EQ(v->field(QStringLiteral("PLACA")).asString(), QString()) << "Q_dispositivo not opened";
    v->last();
    EXPECT_EQ(v->field(QStringLiteral("CODIGO")).asInteger(), 7001) << "back at the warehouse at night";
    EXPECT_TRUE(v->field(QStringLiteral("FECHA_SALIDA")).isNull());
    // The work table holds one row for each point of interest, visited or not.
    EXPECT_EQ(modulo->VT_puntos_temp->recordCount(), modulo->Q_p_interes->recordCount());

    int encendido = -1;
    int apagado = -1;
    // A starting value unlike the other two, to show below that reporte_horas leaves this argument
    // untouched.
    int muerto = -7;
    modulo->reporte_horas(encendido, apagado, muerto);
    EXPECT_GT(encendido, 3600);
    EXPECT_GT(apagado, 3600);
    // Engine-on and engine-off time together fill the whole span between first and last reading,
    // so no interval is lost or counted twice.
    EXPECT_EQ(encendido + apagado, primera.secsTo(ultima));
    EXPECT_EQ(muerto, -7);
    MemTable *e = modulo->VT_encendido;
    ASSERT_GE(e->recordCount(), 3);
    e->first();
    EXPECT_EQ(e->field(QStringLiteral("FECHA_INICIO")).asDateTime(), primera);
    // An interval fills just one of the two columns, and the other stays null.
    EXPECT_FALSE(e->field(QStringLiteral("APAGADO")).isNull()) << "the night with the engine off";
    EXPECT_TRUE(e->field(QStringLiteral("ENCENDIDO")).isNull());
    e->last();
    EXPECT_EQ(e->field(QStringLiteral("FECHA_FIN")).asDateTime(), ultima);
    // The running totals are checked on the last row, where they must equal the sums returned
    // through the arguments.
    EXPECT_EQ(e->field(QStringLiteral("TOTAL_ENCENDIDO")).asString(), TTesviCore::Ahoras(encendido));
    EXPECT_EQ(e->field(QStringLiteral("TOTAL_APAGADO")).asString(), TTesviCore::Ahoras(apagado));

    modulo->evaluacion_conductor(60);
    MemTable *ev = modulo->MT_evaluacion;
    // The limit itself is not an excess: a reading at 60 is left out, one at 61 is counted.
    EXPECT_EQ(ev->recordCount(),
              contar(QStringLiteral("select count(*) from historial where ID_DISPOSITIVO = :i and FECHA between :a and :b "
                                    "and VELOCIDAD > 60"),
                     {{"i", kCamion1}, {"a", desde}, {"b", hasta}}));
    // With no rows the loop below would pass without checking anything.
    ASSERT_GT(ev->recordCount(), 0);
    for (ev->first(); !ev->eof(); ev->next()) {
        EXPECT_EQ(ev->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("EXCESO DE VELOCIDAD"));
        EXPECT_GT(ev->field(QStringLiteral("VELOCIDAD")).asFloat(), 60);
    }

    // inicializar closes the history and empties the trip and visit tables.
    modulo->consulta_recorrido(QStringLiteral("PE"), QStringLiteral("X"), 15, 30, 0, false, true);
    modulo->inicializar(0);
    EXPECT_FALSE(h->active());
    EXPECT_EQ(modulo->MT_rep_recorrido->recordCount(), 0);
    EXPECT_EQ(v->recordCount(), 0);
    // The points of interest stay loaded, so another report can follow without iniciar_p_interes.
    EXPECT_TRUE(modulo->Q_p_interes->active());
    int t1 = -1, t2 = -1, t3 = -1;
    // With the history closed the arguments keep their -1, but the interval table is still
    // emptied, so no rows of the previous device remain.
    modulo->reporte_horas(t1, t2, t3);
    EXPECT_EQ(t1, -1) << "an empty history leaves the totals";
    EXPECT_EQ(e->recordCount(), 0);
}

// Created as the program does, after Dat_conexion and Dat_base: the main connection, the device
// alerts of Dat_base for the EVENTO column, the signed-in user's points and the live row's driver.
TEST_F(ReportesRecorrido, WiredToTheMainDataModule)
{
    const Connection::Settings s = sandbox();
    // The main connection takes its data from the settings, so these must point to the sandbox
    // before TDat_conexion is created.
    Settings::setOverride(QStringLiteral("db/host"), s.host);
    Settings::setOverride(QStringLiteral("db/port"), s.port);
    Settings::setOverride(QStringLiteral("db/name"), s.database);
    Settings::setOverride(QStringLiteral("db/user"), s.user);
    Settings::setOverride(QStringLiteral("db/password"), s.password);
    Settings::setOverride(QStringLiteral("db/ca"), s.caFile);
    Dat_conexion = new TDat_conexion(nullptr, carpeta.path());
    Dat_base = new TDat_base;
    // Set before the module exists: this time no test code fills the user parameter, and the
    // points must come from the signed-in user.
    Dat_base->cod_usuario = kUsuarioDemo;
    {
        // Built without a connection of its own, so it works on the global data modules. The inner
        // block ends its life before those are deleted.
        TDat_reportes_recorrido m;
        m.iniciar_p_interes();
        EXPECT_EQ(m.Q_p_interes->recordCount(),
                  contar(QStringLiteral("select count(*) from p_interes where usuario = :u"), {{"u", kUsuarioDemo}}));

        const QDateTime desde = ayer(0, 0);
        const QDateTime hasta = ayer(23, 59, 59);
        // Reading the history also opens the device's alerts in Dat_base; the checks below want
        // that query active, on this device and with its controls enabled again.
        ASSERT_TRUE(m.consultar_historico(kCamion1, desde, hasta));
        SqlQuery *alertas = Dat_base->Q_alertas_dispositivo;
        EXPECT_TRUE(alertas->active());
        EXPECT_FALSE(alertas->controlsDisabled());
        EXPECT_EQ(alertas->param(QStringLiteral("id")).value().toString(), kCamion1);
        ASSERT_GT(alertas->recordCount(), 0);
        alertas->first();
        const QDateTime cuando = alertas->field(QStringLiteral("FECHA")).asDateTime();
        const QString alerta = alertas->field(QStringLiteral("ALERTA")).asString();
        // EVENTO pairs an alert with the reading of the same time, so the history is placed on the
        // first alert's FECHA before comparing.
        ASSERT_TRUE(m.Q_historico->locate(QStringLiteral("FECHA"), cuando));
        EXPECT_EQ(m.Q_historico->field(QStringLiteral("EVENTO")).asString(), alerta);

        // The driver of the analysed device's live row, whichever device the grid shows.
        MemTable *vivo = Dat_base->VT_registro;
        // A second live row with a different driver: a search that ignored the ID and took the
        // first row would show CONDUCTOR DEL OTRO.
        vivo->appendRecord({QStringLiteral("OTRO-ID")});
        vivo->edit();
        vivo->field(QStringLiteral("CONDUCTOR")).setValue(QStringLiteral("CONDUCTOR DEL OTRO"));
        vivo->post();
        vivo->append();
        vivo->field(QStringLiteral("ID")).setValue(kCamion1);
        vivo->field(QStringLiteral("CONDUCTOR")).setValue(QStringLiteral("CONDUCTOR EN VIVO"));
        vivo->post();
        Dat_base->VT_dispositivos->first();
        m.consulta_recorrido(QStringLiteral("PE"), QStringLiteral("CAMIÓN 01"), 15, 30, 0, true, true);
        // The last row is a stop or a trip, not the header. Its driver must be the live one, which
        // takes precedence over the driver stored with the device.
        m.MT_rep_recorrido->last();
        EXPECT_EQ(m.MT_rep_recorrido->field(QStringLiteral("CONDUCTOR")).asString(), QStringLiteral("CONDUCTOR EN VIVO"));
        EXPECT_EQ(m.MT_rep_recorrido->field(QStringLiteral("PLACA")).asString(), QStringLiteral("BXT-482"));

        // With Dat_base present, inicializar also has to close the alerts that consultar_historico
        // opened.
        m.inicializar(0);
        EXPECT_FALSE(alertas->active());
    }
    // Deleted in reverse order of creation and set to null, because the other tests run the module
    // without these globals.
    delete Dat_base;
    Dat_base = nullptr;
    delete Dat_conexion;
    Dat_conexion = nullptr;
}

// The scans of the trip analysis over small histories: trips and stops, durations, references,
// visits, engine hours and the sensor percentage.
#include "Da_reportes_recorrido_tramos.h"
#include "dRastreo.h"
#include "dTesviCore.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace Recorrido;

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// Joins the list on one line, so the expected and actual segments can be compared side by side.
void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace {

// Makes sure the shared distance object exists before a scan runs. It has no destructor: the
// object is kept for the tests that follow.
struct RastreoScope {
    RastreoScope()
    {
        if (!Rastreo)
            Rastreo = new TRastreo;
    }
};

const QDateTime t0(QDate(2025, 3, 10), QTime(8, 0));
constexpr double kLat0 = -12.0464;
constexpr double kLon0 = -77.0428;
// Kilometres in one degree of latitude, about 111.19. The test positions differ in latitude alone,
// so dividing by this turns a distance into degrees with no correction for longitude.
constexpr double kKmPorGrado = 6371 * std::numbers::pi / 180; // along a meridian

// The two status texts differ in their fifth character alone.
const char *const ON = "000010000000";
const char *const OFF = "000000000000";

// One row `seg` seconds after t0, `km` north of the base point.
struct P {
    int seg;
    // A position measured from the base point, not the length of a step: rows at 1.0 and 2.0 are 1
    // km apart.
    double km;
    double vel;
    const char *estado = ON;
    double odometro = 0;
};

// Turns the short rows into history rows, keeping their order; the scans walk them as given, so
// the seconds have to be ascending.
std::vector<FilaHistorial> historia(const std::vector<P> &puntos)
{
    std::vector<FilaHistorial> v;
    for (const P &p : puntos)
        v.push_back(fila(t0.addSecs(p.seg), kLat0 + p.km / kKmPorGrado, kLon0, p.vel, QString::fromLatin1(p.estado),
                         p.odometro));
    return v;
}

// Rows every minute from minute `desde` to minute `hasta`, parked at `km` (a few metres of drift).
std::vector<P> estacionado(int desde, int hasta, double km, const char *estado = OFF)
{
    std::vector<P> v;
    // Both ends are included, so 0 to 20 gives 21 rows over 20 minutes. The position cycles
    // through -4, 0 and +4 m, which keeps any two rows within 8 m, well under the tolerance of 30
    // used by most cases.
    for (int m = desde; m <= hasta; ++m)
        v.push_back({m * 60, km + ((m % 3) - 1) * 0.004, 0, estado});
    return v;
}

// Lets the cases be written as a sum of phases. The left side is taken by value, so a shared piece
// is not changed.
std::vector<P> operator+(std::vector<P> a, const std::vector<P> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QString hora(qint64 ms) { return fecha_local(ms).time().toString(QStringLiteral("hh:mm:ss")); }

// "P from-to @place" for a stop, "V from-to km start>end" for a trip, "R ..." for the final one.
QString describir(const Tramo &t)
{
    if (t.parada)
        return QStringLiteral("P %1-%2 @%3").arg(hora(t.fecha), hora(t.fecha_fin)).arg(t.lugar);
    return QStringLiteral("%1 %2-%3 %4km %5>%6")
        .arg(t.en_ruta ? QLatin1Char('R') : QLatin1Char('V'))
        .arg(hora(t.fecha), hora(t.fecha_fin))
        .arg(t.kms)
        .arg(t.lugar_inicio)
        .arg(t.lugar);
}

QStringList describir(const ResultadoRecorrido &r)
{
    QStringList out;
    for (const Tramo &t : r.tramos)
        out << describir(t);
    return out;
}

} // namespace

struct CasoRecorrido {
    const char *nombre;
    std::vector<P> filas;
    // Tolerance for standing still; with 0 the scan finds no stop at all.
    int tolerancia;
    // Whether the ignition status takes part in deciding where a stop ends.
    bool sensor;
    QStringList esperado;
};

TEST(ConsultaRecorrido, SplitsSmallHistories)
{
    RastreoScope rs;
    // Used with two tolerances. With 0 the drift counts as travel: 4 m on the first parked row,
    // then 16 m for every three rows over 18 rows, 100 m in all, which is why the trip shows 1.1
    // km instead of 1.
    const std::vector<P> viaje_y_parada = std::vector<P>{{0, 0, 40}, {60, 1.0, 0, OFF}} + estacionado(2, 20, 1.0);
    // A trip, sixteen minutes parked with the ignition off, then a row far away (the first with
    // the ignition on again) and one more.
    const std::vector<P> arrastre = std::vector<P>{{0, 0, 40}} + estacionado(1, 16, 1.0)
                                    + std::vector<P>{{17 * 60, 3.0, 90, ON}, {18 * 60, 5.0, 60, ON}};
    // 201 rows ten seconds apart make 200 steps and 2000 s, hence the end at 08:33:20 with 0.6 km.
    std::vector<P> pasos_cortos;
    for (int i = 0; i <= 200; ++i)
        pasos_cortos.push_back({i * 10, i * 0.003, 10});

    // A stop needs at least 15 minutes, and a trip ends at the stop's first row, where the stop
    // itself begins. What remains after the last stop becomes the final trip, unless its distance
    // shows as zero: then there is no row, as when parked for 14 minutes.
    const std::vector<CasoRecorrido> casos = {
        {"empty history", {}, 30, true, {}},
        {"parked all the time", estacionado(0, 20, 0), 30, true, {"P 08:00:00-08:20:00 @0"}},
        {"parked one minute less than the minimum", estacionado(0, 14, 0), 30, true, {}},
        {"parked exactly the minimum", estacionado(0, 15, 0), 30, true, {"P 08:00:00-08:15:00 @0"}},
        {"trip then a stop that runs to the end",
         std::vector<P>{{0, 0, 40}, {60, 1.0, 50}, {120, 2.0, 30}} + estacionado(3, 18, 2.0),
         30,
         true,
         {"V 08:00:00-08:03:00 2km -1>0", "P 08:03:00-08:18:00 @0"}},
        {"trip, stop, trip still going",
         std::vector<P>{{0, 0, 40}, {60, 1.0, 50}, {120, 2.0, 30}} + estacionado(3, 18, 2.0)
             + std::vector<P>{{19 * 60, 3.0, 40}, {20 * 60, 4.0, 40}},
         30,
         false,
         {"V 08:00:00-08:03:00 2km -1>0", "P 08:03:00-08:18:00 @0", "R 08:18:00-08:20:00 2km 0>1"}},
        // The trip before the stop lasts under a second: no trip row, its distance goes on to
        // the final trip.
        {"trip under one second", std::vector<P>{{0, 0, 40}, {0, 0.1, 0}} + estacionado(1, 20, 0.1), 30, true,
         {"P 08:00:00-08:20:00 @0", "R 08:20:00-08:20:00 0.1km 0>1"}},
        // The row after an ignition-off row belongs to the stop although it is far and fast; the
        // distance to the next visited row is measured from the stop's position.
        {"ignition off drags the next row into the stop", arrastre, 30, true,
         {"V 08:00:00-08:01:00 1km -1>0", "P 08:01:00-08:17:00 @0", "R 08:17:00-08:18:00 4km 0>1"}},
        {"the same without the ignition switch", arrastre, 30, false,
         {"V 08:00:00-08:01:00 1km -1>0", "P 08:01:00-08:16:00 @0", "R 08:16:00-08:18:00 4km 0>1"}},
        {"tolerance 0 gives no stop, even with the ignition off", viaje_y_parada, 0, true,
         {"R 08:00:00-08:20:00 1.1km -1>0"}},
        {"the same with tolerance 30", viaje_y_parada, 30, true,
         {"V 08:00:00-08:01:00 1km -1>0", "P 08:01:00-08:20:00 @0"}},
        // 200 steps of 3 m: rounding each sum to 0.01 km would lose all of them.
        {"steps under 5 m add up", pasos_cortos, 30, true, {"R 08:00:00-08:33:20 0.6km -1>0"}},
        {"one step of 3 m shows as no distance", {{0, 0, 10}, {10, 0.003, 10}}, 30, true, {}},
    };
    for (const CasoRecorrido &c : casos) {
        // Puts the case's name into each failure raised inside this pass of the loop.
        SCOPED_TRACE(c.nombre);
        // The arguments after the rows are the minimum minutes of a stop, the tolerance, the fuel
        // yield (0 here) and the use of the ignition.
        const ResultadoRecorrido r = consulta_recorrido(historia(c.filas), 15, c.tolerancia, 0, c.sensor);
        EXPECT_EQ(describir(r), c.esperado);
        int lugares_esperados = 0;
        // A trip that ends at a stop adds no address of its own, because it shares the one of that
        // stop.
        for (const Tramo &t : r.tramos)
            lugares_esperados += t.parada || t.en_ruta;
        EXPECT_EQ(int(r.lugares.size()), lugares_esperados) << "one address per stop and final trip";
    }
}

TEST(ConsultaRecorrido, StopsAtTheMinimumDurationBoundary)
{
    RastreoScope rs;
    // The parked rows run from minute 2 to minute 2 + minutos, and a moving row follows one minute
    // later.
    const auto filas = [](int minutos) {
        return historia(std::vector<P>{{0, 0, 40}, {60, 1.0, 40}} + estacionado(2, 2 + minutos, 1.0)
                        + std::vector<P>{{(3 + minutos) * 60, 2.0, 40}});
    };
    // Fourteen minutes are too few, so the standstill becomes part of one long trip. Its drift is
    // not added: the distance is still 2 km.
    EXPECT_EQ(describir(consulta_recorrido(filas(14), 15, 30, 0, false)),
              QStringList{"R 08:00:00-08:17:00 2km -1>0"});
    // One minute more splits the same drive in three, with the stop from 08:02 to 08:17.
    EXPECT_EQ(describir(consulta_recorrido(filas(15), 15, 30, 0, false)),
              (QStringList{"V 08:00:00-08:02:00 1km -1>0", "P 08:02:00-08:17:00 @0", "R 08:17:00-08:18:00 1km 0>1"}));
}

TEST(ConsultaRecorrido, PlacesAreTheVisitedPositions)
{
    RastreoScope rs;
    const auto filas = historia(std::vector<P>{{0, 0, 40}} + estacionado(1, 16, 1.0)
                                + std::vector<P>{{17 * 60, 3.0, 90, ON}, {18 * 60, 5.0, 60, ON}});
    const ResultadoRecorrido r = consulta_recorrido(filas, 15, 30, 0, true);
    ASSERT_EQ(r.lugares.size(), 2u);
    // Index 0 is the place that the first trip ends at and that the last one starts from; index 1
    // is where the history ends.
    EXPECT_DOUBLE_EQ(r.lugares[0].lat, filas[1].lat); // the stop's first row
    EXPECT_DOUBLE_EQ(r.lugares[1].lat, filas.back().lat);
}

TEST(ConsultaRecorrido, TopSpeedSkipsTheRowsOfAStop)
{
    RastreoScope rs;
    const auto filas = historia(std::vector<P>{{0, 0, 40}} + estacionado(1, 16, 1.0)
                                + std::vector<P>{{17 * 60, 3.0, 90, ON}, {18 * 60, 5.0, 60, ON}});
    // With the ignition in use, the row at 90 belongs to the stop, because it follows a row with
    // the ignition off, so the final trip has 60 as its top speed. Without it the same row counts
    // as travel and gives 90.
    EXPECT_DOUBLE_EQ(consulta_recorrido(filas, 15, 30, 0, true).tramos.back().max_vel, 60);
    EXPECT_DOUBLE_EQ(consulta_recorrido(filas, 15, 30, 0, false).tramos.back().max_vel, 90);
    // The top speed is rounded to two decimals, 87.456 to 87.46.
    const auto rapido = historia({{0, 0, 40}, {60, 1, 87.456}, {120, 2, 50}});
    EXPECT_DOUBLE_EQ(consulta_recorrido(rapido, 15, 30, 0, false).tramos.back().max_vel, 87.46);
}

TEST(ConsultaRecorrido, IdleTimeOfATrip)
{
    RastreoScope rs;
    // Driving, six idle rows with the engine on at 1.5 km, driving, then parked with it off.
    const auto filas = historia(std::vector<P>{{0, 0, 40}, {60, 1.0, 40}} + estacionado(2, 7, 1.5, ON)
                                + std::vector<P>{{8 * 60, 2.5, 40}} + estacionado(9, 24, 3.0));
    const ResultadoRecorrido r = consulta_recorrido(filas, 15, 30, 0, true);
    ASSERT_EQ(describir(r), (QStringList{"V 08:00:00-08:09:00 3km -1>0", "P 08:09:00-08:24:00 @0"}));
    // From the row before the idle span to its last row.
    EXPECT_EQ(r.tramos[0].ralenti, 6 * 60);
    EXPECT_EQ(TTesviCore::Ahoras(r.tramos[0].ralenti), QStringLiteral("00:06:00"));

    // The first row's idle time is what its own stop scan passed over.
    const auto al_inicio = historia(estacionado(0, 3, 0, ON) + std::vector<P>{{4 * 60, 1.0, 40}, {5 * 60, 2.0, 40}}
                                    + estacionado(6, 21, 2.0));
    EXPECT_EQ(consulta_recorrido(al_inicio, 15, 30, 0, true).tramos.at(0).ralenti, 3 * 60);
    // -1 marks a trip that carries no idle time, which is different from the 0 of the next case,
    // where the trip ends at a stop and no idle time was found.
    const auto sin_detencion = historia({{0, 0, 0}, {60, 1.0, 40}, {120, 2.0, 40}});
    EXPECT_EQ(consulta_recorrido(sin_detencion, 15, 30, 0, true).tramos.at(0).ralenti, -1) << "final trip carries none";
    const auto luego_parada = historia(std::vector<P>{{0, 0, 0}, {60, 1.0, 40}, {120, 2.0, 40}} + estacionado(3, 18, 2.0));
    EXPECT_EQ(consulta_recorrido(luego_parada, 15, 30, 0, true).tramos.at(0).ralenti, 0);
}

TEST(ConsultaRecorrido, OdometerDurationAndFuel)
{
    RastreoScope rs;
    std::vector<P> p = {{0, 0, 40, ON, 100}, {60, 1.0, 50, ON, 101}, {120, 2.0, 30, ON, 102}};
    // Each row is taken as a copy so that its counter can be filled in; estacionado leaves it at
    // 0.
    for (P e : estacionado(3, 18, 2.0)) {
        e.odometro = 102.5;
        p.push_back(e);
    }
    // The last row added is still the stop's last one at this point. Its reading differs from the
    // other parked rows to show which of them the results take, so this has to come before the
    // next rows are added.
    p.back().odometro = 102.7;
    p.push_back({19 * 60, 3.0, 40, ON, 103.5});
    p.push_back({20 * 60, 4.0, 40, ON, 104.5});
    const ResultadoRecorrido r = consulta_recorrido(historia(p), 15, 30, 8, false);
    ASSERT_EQ(r.tramos.size(), 3u);
    const Tramo &viaje = r.tramos[0];
    const Tramo &parada = r.tramos[1];
    const Tramo &final = r.tramos[2];
    // Trip and stop carry the counter of the stop's last row; the final trip the last row's.
    EXPECT_DOUBLE_EQ(viaje.odometro, 102.7);
    EXPECT_DOUBLE_EQ(parada.odometro, 102.7);
    EXPECT_DOUBLE_EQ(final.odometro, 104.5);
    EXPECT_EQ(texto_duracion(viaje.duracion_desde, viaje.duracion_hasta), QStringLiteral("3 minuto(s)"));
    EXPECT_EQ(texto_duracion(parada.duracion_desde, parada.duracion_hasta), QStringLiteral("15 minuto(s)"));
    EXPECT_EQ(texto_duracion(final.duracion_desde, final.duracion_hasta), QStringLiteral("2 minuto(s)"));
    // Each trip's own distance over the yield; a stop burns nothing.
    EXPECT_DOUBLE_EQ(viaje.consumo, 0.25);
    EXPECT_DOUBLE_EQ(parada.consumo, 0);
    EXPECT_DOUBLE_EQ(final.consumo, 0.25);
    // A yield of 0 means that it is unknown: consumption is 0 and nothing is divided by it.
    EXPECT_DOUBLE_EQ(consulta_recorrido(historia(p), 15, 30, 0, false).tramos[0].consumo, 0);
}

TEST(MinutosDetenido, LeavesTheCursorOnTheStopsLastRow)
{
    RastreoScope rs;
    const auto filas = historia(estacionado(0, 5, 0) + std::vector<P>{{6 * 60, 2.0, 40}});
    // The position is passed in and out: the scan starts at this row and leaves in it the last row
    // that still belongs to the standstill, here row 5 and not the moving row 6.
    size_t pos = 0;
    bool eof = false;
    EXPECT_EQ(minutos_detenido(filas, pos, eof, 30, false), 5);
    EXPECT_EQ(pos, 5u);
    EXPECT_FALSE(eof);

    pos = 6; // a moving row: the scan does not move
    // A result of 0 with the cursor unmoved means that the caller has to step forward itself.
    EXPECT_EQ(minutos_detenido(filas, pos, eof, 30, false), 0);
    EXPECT_EQ(pos, 6u);

    const auto hasta_el_final = historia(estacionado(0, 5, 0));
    // Starting one row later gives 4 minutes, counted from the starting row. At the end of the
    // history the cursor stays on the last valid index, and eof alone tells that there is nothing
    // after it.
    pos = 1;
    EXPECT_EQ(minutos_detenido(hasta_el_final, pos, eof, 30, false), 4);
    EXPECT_EQ(pos, 5u);
    EXPECT_TRUE(eof);
}

TEST(TextoDuracion, Boundaries)
{
    const qint64 a = milisegundos(t0);
    const qint64 s = 1000;
    const qint64 m = 60 * s;
    // Seconds are dropped, and each larger unit starts late: 60 minutes are still written as
    // minutes and 61 as hours, while up to 24 h 59 min 59 s stays in hours and days begin at 25 h.
    // 3 days, 5 hours and 7 minutes are 4627 minutes.
    const struct {
        qint64 diferencia;
        const char *texto;
    } casos[] = {
        {0, "menos de un minuto"},
        {59 * s, "menos de un minuto"},
        {m, "1 minuto(s)"},
        {60 * m, "60 minuto(s)"},
        {61 * m, "1 Hora(s) 1 minuto(s)"},
        {24 * 60 * m, "24 Hora(s) 0 minuto(s)"},
        {(24 * 60 + 59) * m + 59 * s, "24 Hora(s) 59 minuto(s)"},
        {25 * 60 * m, "1 Día(s) 1 Hora(s) 0 minuto(s)"},
        {(3 * 24 * 60 + 5 * 60 + 7) * m, "3 Día(s) 5 Hora(s) 7 minuto(s)"},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(texto_duracion(a, a + c.diferencia), QString::fromUtf8(c.texto)) << c.diferencia;
        // The same pair the other way round, since the text depends on the size of the difference
        // and not on its sign.
        EXPECT_EQ(texto_duracion(a + c.diferencia, a), QString::fromUtf8(c.texto)) << "order does not matter";
    }
}

TEST(TiempoLocal, PlainWallClockArithmetic)
{
    // A date before 1970 gives a negative number, and the last value checks that a single
    // millisecond on a leap day survives the way there and back.
    for (const QDateTime &d : {t0, QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59)),
                               QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0, 1))})
        EXPECT_EQ(fecha_local(milisegundos(d)), d);
    EXPECT_EQ(segundos_entre(milisegundos(t0), milisegundos(t0.addSecs(3601))), 3601);
    // 119 s are one whole minute; the rest is dropped.
    EXPECT_EQ(minutos_entre(milisegundos(t0.addSecs(119)), milisegundos(t0)), 1);
}

TEST(ReferenciaPunto, NearestPointWithinOneKilometre)
{
    RastreoScope rs;
    const auto al_norte = [](double km) { return kLat0 + km / kKmPorGrado; };
    const std::vector<PuntoInteres> puntos = {
        {1, QStringLiteral("LEJOS"), al_norte(5), kLon0},
        {2, QStringLiteral("ALMACÉN"), al_norte(0.25), kLon0},
        {3, QStringLiteral("MISMO LUGAR"), al_norte(0.25), kLon0},
    };
    EXPECT_EQ(referencia_punto({}, kLat0, kLon0), QString());
    // The point at 5 km is first in the list and is passed over for a nearer one. Of two at the
    // same distance the earlier one stays, so a later one would have to be strictly nearer. The
    // text starts with a blank.
    EXPECT_EQ(referencia_punto(puntos, kLat0, kLon0), QStringLiteral(" a 250 mts de ALMACÉN")) << "first of equals";
    // The distance is rounded to whole metres before it is compared with the limit: 1.0004 km
    // becomes 1000 m and is accepted, 1.0006 km becomes 1001 m and gives an empty text.
    const struct {
        double km;
        const char *texto;
    } casos[] = {
        {0, " a 0 mts de P"},
        {0.0124, " a 12 mts de P"},
        {1.0, " a 1000 mts de P"},
        {1.0004, " a 1000 mts de P"},
        {1.0006, ""},
        {1.001, ""},
    };
    for (const auto &c : casos) {
        const std::vector<PuntoInteres> uno = {{9, QStringLiteral("P"), al_norte(c.km), kLon0}};
        EXPECT_EQ(referencia_punto(uno, kLat0, kLon0), QString::fromLatin1(c.texto)) << c.km;
    }
}

TEST(VisitasPInteres, EntriesAndExits)
{
    RastreoScope rs;
    const auto al_norte = [](double km) { return kLat0 + km / kKmPorGrado; };
    const std::vector<PuntoInteres> puntos = {
        {11, QStringLiteral("BASE"), al_norte(0), kLon0},
        {12, QStringLiteral("VECINO"), al_norte(0.15), kLon0},
        {13, QStringLiteral("CLIENTE"), al_norte(5), kLon0},
    };
    // Starts at the base (inside two radii), leaves, comes back, goes to the client and stays.
    const auto filas = historia({{0, 0, 0}, {60, 0.1, 20}, {120, 1.0, 40}, {180, 0.05, 10}, {240, 3, 40},
                                 {300, 5.1, 0}, {360, 5.1, 0}});
    const ResultadoVisitas r = visitas_p_interes(filas, puntos, 0.2);
    QStringList visto;
    for (const Visita &v : r.visitas)
        visto << QStringLiteral("%1 %2-%3 %4")
                     .arg(v.punto, hora(v.fecha), v.fecha_salida < 0 ? QStringLiteral("abierta") : hora(v.fecha_salida))
                     .arg(v.codigo);
    // The exit is the time of the first row outside, so the base is left at 08:02 and not at
    // 08:01. A return opens a new visit. An open visit carries the point's code, here 13, and a
    // closed one carries 0.
    EXPECT_EQ(visto, (QStringList{"BASE 08:00:00-08:02:00 0", "VECINO 08:00:00-08:02:00 0", "BASE 08:03:00-08:04:00 0",
                                  "VECINO 08:03:00-08:04:00 0", "CLIENTE 08:05:00-abierta 13"}));
    // One flag for each point, in the order of the points, telling whether the history ends inside
    // it.
    EXPECT_EQ(r.dentro, (std::vector<bool>{false, false, true}));
    EXPECT_DOUBLE_EQ(r.visitas[0].lat, filas[0].lat) << "entry position";

    // The radius itself is inside.
    const auto borde = historia({{0, 0.2, 0}, {60, 0.3, 0}});
    // The radius is computed from the same positions, so the row lies exactly on the circle. It
    // counts as an entry, and the row at 0.3 km closes the visit 60 s later.
    const double radio = Rastreo->distancia_wgs84(borde[0].lat, borde[0].lon, puntos[0].lat, puntos[0].lon);
    const ResultadoVisitas b = visitas_p_interes(borde, {puntos[0]}, radio);
    ASSERT_EQ(b.visitas.size(), 1u);
    EXPECT_EQ(b.visitas[0].fecha_salida, milisegundos(t0.addSecs(60)));
    EXPECT_TRUE(visitas_p_interes(filas, {}, 0.2).visitas.empty());
}

TEST(ReporteHoras, IntervalsAndTotals)
{
    const auto describir_horas = [](const ReporteHoras &r) {
        QStringList out;
        for (const IntervaloMotor &i : r.intervalos)
            out << QStringLiteral("%1 %2-%3 %4 %5/%6")
                       .arg(i.encendido ? QLatin1String("ON") : QLatin1String("OFF"))
                       .arg(hora(i.inicio), hora(i.fin))
                       .arg(i.segundos)
                       .arg(i.total_encendido)
                       .arg(i.total_apagado);
        return out;
    };
    // An interval runs up to the row where the status changes, so in the third case the first off
    // interval ends at 08:02 and not at 08:01. Every interval carries both totals as they stand at
    // its end. A change on the last row opens nothing, because no time follows it.
    const struct {
        const char *nombre;
        std::vector<P> filas;
        QStringList esperado;
    } casos[] = {
        {"on throughout", {{0, 0, 0, ON}, {60, 0, 0, ON}, {600, 0, 0, ON}}, {"ON 08:00:00-08:10:00 600 600/0"}},
        {"off throughout", {{0, 0, 0, OFF}, {600, 0, 0, OFF}}, {"OFF 08:00:00-08:10:00 600 0/600"}},
        {"off, on, off",
         {{0, 0, 0, OFF}, {60, 0, 0, OFF}, {120, 0, 0, ON}, {300, 0, 0, ON}, {360, 0, 0, OFF}, {420, 0, 0, OFF}},
         {"OFF 08:00:00-08:02:00 120 0/120", "ON 08:02:00-08:06:00 240 240/120", "OFF 08:06:00-08:07:00 60 240/180"}},
        // Turned on and off again within the same second: no interval, but the on-start moved.
        {"a transition after 0 seconds",
         {{0, 0, 0, ON}, {60, 0, 0, OFF}, {60, 0, 0, ON}, {120, 0, 0, OFF}, {180, 0, 0, OFF}},
         {"ON 08:00:00-08:01:00 60 60/0", "ON 08:01:00-08:02:00 60 120/0", "OFF 08:02:00-08:03:00 60 120/60"}},
        {"a short status makes no transition", {{0, 0, 0, OFF}, {60, 0, 0, "0001"}, {120, 0, 0, ON}},
         {"OFF 08:00:00-08:02:00 120 0/120"}},
        {"one row", {{0, 0, 0, ON}}, {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const ReporteHoras r = reporte_horas(historia(c.filas));
        // A history of one row counts as calculated although it has no intervals, so this flag and
        // an empty list say different things.
        EXPECT_TRUE(r.calculado);
        EXPECT_EQ(describir_horas(r), c.esperado);
        // The totals are compared with the last interval, which does not exist when the list is
        // empty.
        if (!r.intervalos.empty()) {
            EXPECT_EQ(r.total_encendido, r.intervalos.back().total_encendido);
            EXPECT_EQ(r.total_apagado, r.intervalos.back().total_apagado);
        }
    }
    EXPECT_FALSE(reporte_horas({}).calculado);
    // The scan needs a readable status on the first row to know how it starts; a short one there
    // leaves the whole report uncalculated, whereas a short one further on is merely passed over.
    EXPECT_FALSE(reporte_horas(historia({{0, 0, 0, "00001"}, {60, 0, 0, ON}})).calculado);
}


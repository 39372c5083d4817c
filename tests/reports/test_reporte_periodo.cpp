// The period report without datasets: the walk over a window's rows, the day's window, the
// allowed ranges and the month totals.
#include "Da_rep_periodo_reglas.h"

#include <gtest/gtest.h>

#include <cmath>

// Declared in the global namespace, where GoogleTest's lookup for a QString argument finds it.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace ReportePeriodo;

namespace {

// The ignition is the fifth character, index 4; it is the sole difference between these two texts.
const QString ON = QStringLiteral("000010000000");
const QString OFF = QStringLiteral("000000000000");
const QDate kDia(2025, 3, 10);

// A distance that is easy to add by hand: the sum of the degree differences.
double grados(double la1, double lo1, double la2, double lo2) { return std::abs(la2 - la1) + std::abs(lo2 - lo1); }

// Rows made with the default position all stand at 1,1, so they add no distance; a case gives
// coordinates only when it checks kilometres or end points.
FilaHistorial fila(int h, int m, int s, const QString &estado, double vel = 0, double lat = 1, double lon = 1)
{
    return {QDateTime(kDia, QTime(h, m, s)), lat, lon, vel, estado};
}

} // namespace

TEST(ReportePeriodoReglas, WalkOverTheWindow)
{
    // After `filas` come the expected results. The start position belongs to the first ignition
    // and the end position to the last switch-off; each stays at 0,0 when there was none, as the
    // times stay at 00:00.
    struct Caso {
        const char *nombre;
        QList<FilaHistorial> filas;
        bool sin_posiciones;
        QTime p_encendido;
        QTime u_apagado;
        long long segundos;
        int paradas;
        double km;
        double vel;
        double lat_ini, lon_ini, lat_fin, lon_fin;
    };
    // A switch-off is an off row right after an on row. In the two-period case 8:10 to 9:00 is
    // 3000 s and 10:00 to 11:30 is 5400 s, together 8400 with 2 stops; the off rows at 9:30 and
    // 12:00 follow another off row and change nothing. Its distance is five steps of one degree.
    // In the case still on at the end, the kilometres count although no time does: 1,1 to 5,6 and
    // back is 9 + 9 = 18.
    const Caso casos[] = {
        {"no rows", {}, true, QTime(0, 0), QTime(0, 0), 0, 0, 0, 0, 0, 0, 0, 0},
        {"a single row counts as without positions",
         {fila(8, 15, 0, ON, 42, 2, 3)}, true, QTime(8, 15), QTime(0, 0), 0, 0, 0, 42, 2, 3, 0, 0},
        {"two periods inside the window",
         {fila(8, 10, 0, ON, 10, 1, 1), fila(8, 30, 0, ON, 60, 1, 2), fila(9, 0, 0, OFF, 0, 1, 3),
          fila(9, 30, 0, OFF, 0, 1, 3), fila(10, 0, 0, ON, 30, 2, 3), fila(11, 0, 0, ON, 75, 3, 3),
          fila(11, 30, 0, OFF, 0, 3, 4), fila(12, 0, 0, OFF, 0, 3, 4)},
         false, QTime(8, 10), QTime(11, 30), 8400, 2, 5, 75, 1, 1, 3, 4},
        // The window opens on a vehicle already running and closes on one still running.
        {"periods across both ends of the window",
         {fila(8, 0, 0, ON, 20), fila(8, 45, 30, OFF), fila(9, 10, 0, ON), fila(9, 50, 0, ON)},
         false, QTime(8, 0), QTime(8, 45, 30), 2730, 1, 0, 20, 1, 1, 1, 1},
        {"still on at the end adds nothing",
         {fila(8, 0, 0, OFF), fila(9, 0, 0, ON, 0, 5, 6), fila(10, 0, 0, ON)},
         false, QTime(9, 0), QTime(0, 0), 0, 0, 18, 0, 5, 6, 0, 0},
        // A first ignition exactly at midnight is taken again from the next row that is on.
        {"first ignition at 00:00:00",
         {fila(0, 0, 0, ON, 0, 1, 1), fila(0, 5, 0, ON, 0, 1, 2), fila(0, 20, 0, OFF, 0, 1, 3)},
         false, QTime(0, 5), QTime(0, 20), 900, 1, 2, 0, 1, 2, 1, 3},
        // A short status is neither on nor off: the row after it is no switch-off.
        {"short status text",
         {fila(8, 0, 0, ON), fila(8, 30, 0, QStringLiteral("0000")), fila(9, 0, 0, OFF)},
         false, QTime(8, 0), QTime(0, 0), 0, 0, 0, 0, 1, 1, 0, 0},
        // Rows without a fix: the distance runs from the last fix to the next.
        {"rows without a fix",
         {fila(8, 0, 0, OFF, 0, 1, 1), fila(8, 1, 0, OFF, 0, 0, 0), fila(8, 2, 0, OFF, 0, 1, 3),
          fila(8, 3, 0, OFF, 0, 0, 0)},
         false, QTime(0, 0), QTime(0, 0), 0, 0, 2, 0, 0, 0, 0, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The distance function is passed in, so the walk can be checked with sums done by hand
        // instead of distances on a sphere.
        const DiaPeriodo d = recorrer(c.filas, grados);
        EXPECT_EQ(d.sin_posiciones, c.sin_posiciones);
        // 00:00 also stands for "no ignition yet", which is why the midnight case ends with 00:05
        // and counts 900 s up to 00:20, not 1200.
        EXPECT_EQ(d.p_encendido, c.p_encendido);
        EXPECT_EQ(d.u_apagado, c.u_apagado);
        EXPECT_EQ(d.segundos_encendido, c.segundos);
        EXPECT_EQ(d.n_paradas, c.paradas);
        EXPECT_DOUBLE_EQ(d.km, c.km);
        // The highest speed is taken even from a single row, where the day still counts as without
        // positions.
        EXPECT_DOUBLE_EQ(d.vel_maximo, c.vel);
        EXPECT_DOUBLE_EQ(d.lat_ini, c.lat_ini);
        EXPECT_DOUBLE_EQ(d.lon_ini, c.lon_ini);
        EXPECT_DOUBLE_EQ(d.lat_fin, c.lat_fin);
        EXPECT_DOUBLE_EQ(d.lon_fin, c.lon_fin);
    }
}

TEST(ReportePeriodoReglas, IgnitionOfAStatusText)
{
    EXPECT_EQ(ignicion(ON), Ignicion::Encendida);
    EXPECT_EQ(ignicion(OFF), Ignicion::Apagada);
    // Five characters are enough, since nothing after the fifth is needed.
    EXPECT_EQ(ignicion(QStringLiteral("00001")), Ignicion::Encendida);
    // One character short of the ignition flag: the answer is Ninguna, not Apagada, so a damaged
    // status can't pass for a switch-off.
    EXPECT_EQ(ignicion(QStringLiteral("0000")), Ignicion::Ninguna);
    EXPECT_EQ(ignicion(QStringLiteral("0000X0000000")), Ignicion::Ninguna);
    EXPECT_EQ(ignicion(QString()), Ignicion::Ninguna);
}

TEST(ReportePeriodoReglas, RangeOfCalendarDays)
{
    struct Caso {
        QDate inicio, fin;
        bool permitido;
    };
    // The limit is a difference of 32 days: 1 March to 2 April is 32 and passes, 3 April makes 33
    // and fails. The order of the dates doesn't matter. From 31 January 2024 it is 29 days to 29
    // February and 3 more to 3 March, again 32.
    const Caso casos[] = {
        {QDate(2025, 3, 1), QDate(2025, 4, 2), true},
        {QDate(2025, 3, 1), QDate(2025, 4, 3), false},
        {QDate(2025, 4, 2), QDate(2025, 3, 1), true},
        {QDate(2025, 4, 3), QDate(2025, 3, 1), false},
        {QDate(2024, 1, 31), QDate(2024, 3, 3), true}, // across a 29-day February
        {QDate(2024, 1, 31), QDate(2024, 3, 4), false},
        {QDate(2025, 3, 10), QDate(2025, 3, 10), true},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(rango_permitido(c.inicio, c.fin), c.permitido) << c.inicio.toString().toStdString() << " - "
                                                                   << c.fin.toString().toStdString();
    EXPECT_EQ(mensaje_rango(), QStringLiteral("SOLO PUEDE SACAR REPORTE DE UN MES"));
}

TEST(ReportePeriodoReglas, WindowOfADayToTheSecond)
{
    // Milliseconds are cut, not rounded. Rounding 23:59:59.999 would move the end of the window
    // into the next day.
    EXPECT_EQ(momento(kDia, QTime(8, 0, 5, 750)), QDateTime(kDia, QTime(8, 0, 5)));
    EXPECT_EQ(momento(kDia, QTime(23, 59, 59, 999)), QDateTime(kDia, QTime(23, 59, 59)));
}

TEST(ReportePeriodoReglas, MonthTotalsAcrossAMonthBoundary)
{
    // Each call adds one day of one device. After the description come the yield, the seconds on,
    // the top speed, the kilometres and the date, whose year and month choose the entry.
    MesesPeriodo meses;
    acumular_mes(meses, QStringLiteral("A"), 2, QStringLiteral("NORTE"), QStringLiteral("ANA"),
                 QStringLiteral("ABC-1 CAMION"), 25, 3600, 80, 50, QDate(2025, 1, 30));
    acumular_mes(meses, QStringLiteral("A"), 1, QStringLiteral("NORTE"), QStringLiteral("ANA"),
                 QStringLiteral("ABC-1 CAMION"), 25, 1800, 95.5, 25, QDate(2025, 1, 31));
    acumular_mes(meses, QStringLiteral("A"), 3, QStringLiteral("NORTE"), QStringLiteral("ANA"),
                 QStringLiteral("ABC-1 CAMION"), 25, 60, 40, 10, QDate(2025, 2, 1));
    acumular_mes(meses, QStringLiteral("B"), 4, QStringLiteral("SUR"), QStringLiteral("LUIS"),
                 QStringLiteral(" FURGON"), 0, 120, 30, 12.5, QDate(2025, 1, 31));

    const QList<TAcumMes> &e = meses.entradas();
    // Three entries from four calls: A's two January days share one, its February day opens
    // another, and B has its own January.
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].ID, QStringLiteral("A"));
    EXPECT_EQ(e[0].AnioMes, QStringLiteral("202501"));
    EXPECT_EQ(e[0].Desc, QStringLiteral("ABC-1 CAMION"));
    EXPECT_EQ(e[0].NGrupo, QStringLiteral("NORTE"));
    EXPECT_EQ(e[0].Conductor, QStringLiteral("ANA"));
    EXPECT_DOUBLE_EQ(e[0].KmTotal, 75);
    // The top speed is the larger of 80 and 95.5, while kilometres, stops and seconds are summed.
    EXPECT_DOUBLE_EQ(e[0].VelMax, 95.5);
    EXPECT_EQ(e[0].ParadasTotal, 3);
    EXPECT_EQ(e[0].TiempoEncendidoSeg, 5400);
    // Fuel is distance over yield, added day by day: 50/25 + 25/25 = 3.
    EXPECT_DOUBLE_EQ(e[0].ConsumoTotal, 3);

    EXPECT_EQ(e[1].AnioMes, QStringLiteral("202502"));
    EXPECT_DOUBLE_EQ(e[1].KmTotal, 10);
    EXPECT_DOUBLE_EQ(e[1].VelMax, 40);
    EXPECT_EQ(e[1].ParadasTotal, 3);
    EXPECT_EQ(e[1].TiempoEncendidoSeg, 60);
    EXPECT_DOUBLE_EQ(e[1].ConsumoTotal, 0.4);

    // A yield of 0 adds no fuel.
    EXPECT_EQ(e[2].ID, QStringLiteral("B"));
    EXPECT_EQ(e[2].AnioMes, QStringLiteral("202501"));
    EXPECT_DOUBLE_EQ(e[2].KmTotal, 12.5);
    EXPECT_DOUBLE_EQ(e[2].ConsumoTotal, 0);
    // The leading space is kept; the description is stored as it was passed.
    EXPECT_EQ(e[2].Desc, QStringLiteral(" FURGON"));

    // The key is the device, a bar and the month as yyyymm. An unknown key gives a null pointer
    // and not an empty entry, so callers have to test the result.
    ASSERT_NE(meses.buscar(QStringLiteral("A|202502")), nullptr);
    EXPECT_EQ(meses.buscar(QStringLiteral("A|202503")), nullptr);
    meses.limpiar();
    EXPECT_TRUE(meses.entradas().isEmpty());
}

// The fuel readings of a period matched to the history: litres since the first reading, the
// totals, readings without a history row of their time, and a period without readings.
#include "ConsumoCombustible.h"

#include <gtest/gtest.h>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the global
// namespace beside QString. Moved into the unnamed namespace below, failed comparisons would no
// longer print the readable text.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace ConsumoCombustible;

namespace {

const QDate kDia(2025, 3, 10);
QDateTime a_las(int h, int m) { return QDateTime(kDia, QTime(h, m)); }

// The default rpm of 1500.9 has a fraction on purpose: the result must show 1500, which tells
// cutting from rounding.
Lectura lectura(int h, int m, double c, double rpm = 1500.9)
{
    return {QStringLiteral("OBD1"), a_las(h, m), c, 8.5, 62.5, rpm, 31.25};
}

} // namespace

TEST(ConsumoCombustibleReglas, ReadingsAgainstTheHistory)
{
    // Consumption is counted from the first reading, not from the previous one: 11.006 - 10.0
    // gives 1.006 for the last row, where the step from 10.5 would give 0.506.
    const QList<Lectura> lecturas = {lectura(8, 0, 10.0), lectura(8, 5, 10.03125, 799.99), lectura(8, 7, 10.5),
                                     lectura(8, 10, 11.006)};
    // Two rows at 08:05: the first one counts. Nothing at 08:07.
    const QList<Historial> historial = {{a_las(8, 0), 30.0, 80.0, 100.0},
                                        {a_las(8, 5), 45.0, 81.5, 101.5},
                                        {a_las(8, 5), 99.0, 99.0, 101.6},
                                        {a_las(8, 10), 0.0, 83.0, 103.256}};
    const Resultado r = calcular(lecturas, historial);
    // ASSERT stops the test here on a wrong size, because the lines below index up to filas[3].
    ASSERT_EQ(r.filas.size(), 4);
    EXPECT_DOUBLE_EQ(r.filas[0].comsumo, 0) << "the first reading is the base";
    // 10.03125 - 10.0 is exactly 0.03125 in binary, a true half at the fourth decimal, so it goes
    // to the even 0.0312 and not to 0.0313.
    EXPECT_DOUBLE_EQ(r.filas[1].comsumo, 0.0312) << "4 decimals, half to even";
    EXPECT_DOUBLE_EQ(r.filas[2].comsumo, 0.5);
    EXPECT_DOUBLE_EQ(r.filas[3].comsumo, 1.006);
    EXPECT_DOUBLE_EQ(r.filas[1].consumo_total, 10.03125);
    EXPECT_EQ(r.filas[1].velocidad.toDouble(), 45.0);
    EXPECT_EQ(r.filas[1].temp.toDouble(), 81.5);
    EXPECT_TRUE(r.filas[2].velocidad.isNull()) << "no history row at 08:07";
    EXPECT_TRUE(r.filas[2].temp.isNull());
    EXPECT_EQ(r.filas[3].velocidad.toDouble(), 0.0);
    EXPECT_EQ(r.filas[0].rpm, 1500);
    // 799.99 is cut to 799.
    EXPECT_EQ(r.filas[1].rpm, 799);
    EXPECT_DOUBLE_EQ(r.filas[0].nivel, 62.5);
    EXPECT_DOUBLE_EQ(r.filas[0].promedio, 8.5);
    EXPECT_DOUBLE_EQ(r.filas[0].nivel_lts, 31.25);
    EXPECT_EQ(r.filas[0].id, QStringLiteral("OBD1"));
    EXPECT_EQ(r.filas[3].fecha, a_las(8, 10));
    // The total is 11.006 - 10.0 = 1.006, rounded to two decimals, while the rows keep four.
    EXPECT_DOUBLE_EQ(r.total_consumo, 1.01);
    // Distance comes from the history counter, last row minus first: 103.256 - 100.0 = 3.256,
    // shown as 3.26.
    EXPECT_DOUBLE_EQ(r.km_recorridos, 3.26);
}

TEST(ConsumoCombustibleReglas, PeriodsWithoutReadingsOrHistory)
{
    // The distance doesn't depend on readings: 62.125 - 50.0 = 12.125, a half that goes to the
    // even 12.12.
    const Resultado sin_lecturas = calcular({}, {{a_las(8, 0), 1.0, 2.0, 50.0}, {a_las(9, 0), 1.0, 2.0, 62.125}});
    EXPECT_TRUE(sin_lecturas.filas.isEmpty());
    EXPECT_DOUBLE_EQ(sin_lecturas.total_consumo, 0);
    EXPECT_DOUBLE_EQ(sin_lecturas.km_recorridos, 12.12);

    // 4.375 - 4.0 = 0.375 lies halfway between 0.37 and 0.38, and here the even neighbour is the
    // upper one.
    const Resultado sin_historial = calcular({lectura(8, 0, 4.0), lectura(9, 0, 4.375)}, {});
    ASSERT_EQ(sin_historial.filas.size(), 2);
    EXPECT_DOUBLE_EQ(sin_historial.km_recorridos, 0);
    EXPECT_DOUBLE_EQ(sin_historial.total_consumo, 0.38) << "half to even";
    EXPECT_TRUE(sin_historial.filas[1].velocidad.isNull());

    // A history counter left empty counts as 0.
    const Resultado nulo = calcular({}, {{a_las(8, 0), 1.0, 2.0, QVariant()}, {a_las(9, 0), 1.0, 2.0, 7.5}});
    EXPECT_DOUBLE_EQ(nulo.km_recorridos, 7.5);
}

/*
 * Checks how position rows become a stop count, a top speed and a distance, and how odometer
 * readings become the distance of a period. Rows are built by hand from the fixed start t0, so the
 * expected numbers follow from the minutes and degrees in the test. Tests of detalle_candados hold
 * a RastreoScope, which keeps the global Rastreo alive for their duration.
 */
#include "Da_base_calculos.h"
#include "dRastreo.h"

#include <gtest/gtest.h>

namespace {
struct RastreoScope {
    RastreoScope() { Rastreo = new TRastreo; }
    ~RastreoScope() { delete Rastreo; Rastreo = nullptr; }
};

const QDateTime t0(QDate(2025, 3, 10), QTime(8, 0));

// A stop of `minutos` minutes (one row a minute at the same place), then a row driving away.
QVector<PuntoRecorrido> paradaDe(int minutos)
{
    QVector<PuntoRecorrido> v;
    for (int m = 0; m <= minutos; ++m)
        v.append({-12.0464, -77.0428, 0, t0.addSecs(60 * m)});
    v.append({-12.0564, -77.0428, 40, t0.addSecs(60 * (minutos + 1))});
    return v;
}
} // namespace

TEST(DetalleCandados, StopsLongerThanNineMinutesCount)
{
    RastreoScope r;
    EXPECT_EQ(detalle_candados(paradaDe(9)).paradas, 0);
    EXPECT_EQ(detalle_candados(paradaDe(10)).paradas, 1);
    const DetalleCandados d = detalle_candados(paradaDe(10));
    EXPECT_DOUBLE_EQ(d.max_vel, 40);
    EXPECT_NEAR(d.kms, 1.11, 0.005); // 0.01 degrees of latitude
}

TEST(DetalleCandados, StopRunningToTheEndAndEmptyTrip)
{
    RastreoScope r;
    QVector<PuntoRecorrido> v;
    v.append({-12.0, -77.0, 30, t0});
    // Fifteen rows one minute apart make a stop of 14 minutes that no driving row closes.
    for (int m = 1; m <= 15; ++m)
        v.append({-12.01, -77.0, 0, t0.addSecs(60 * m)});
    const DetalleCandados d = detalle_candados(v);
    EXPECT_EQ(d.paradas, 1);
    EXPECT_DOUBLE_EQ(d.max_vel, 30);
    EXPECT_EQ(detalle_candados({}).paradas, 0);
    EXPECT_EQ(detalle_candados({}).kms, 0);
}

TEST(DistanciaPeriodo, UsesTimeOrderNotRowOrder)
{
    // 1500.456 - 1000 is 500.456, rounded to 500.46; subtracting in row order would turn this
    // first case negative.
    EXPECT_DOUBLE_EQ(distancia_periodo({{t0.addDays(1), 1500.456}, {t0, 1000.0}}), 500.46);
    EXPECT_DOUBLE_EQ(distancia_periodo({{t0, 1000.0}, {t0.addDays(1), 1500.456}}), 500.46);
    EXPECT_DOUBLE_EQ(distancia_periodo({{t0, 1000.0}}), 0);
    EXPECT_DOUBLE_EQ(distancia_periodo({}), 0);
}

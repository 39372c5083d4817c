// Fence tests over encoded polylines: a 500-vertex fence, a 20 000-point route, and decoding
// time against polyline length.
#include "dRastreo.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <random>

namespace {

// Builds the outline by stepping the angle evenly around a centre at -12.05, -77.04 and encodes
// it. The first vertex is not repeated at the end, so 500 vertices give exactly 500 encoded
// points.
QString cerca(int vertices)
{
    QList<TLatLon> p;
    for (int i = 0; i < vertices; ++i) {
        const double a = 2 * std::numbers::pi * i / vertices;
        // The radius swings between 0.035 and 0.065 degrees, with seven lobes.
        const double r = 0.05 * (1 + 0.3 * std::sin(7 * a)); // a star-like outline, about 5 km
        p.append({-12.05 + r * std::cos(a), -77.04 + r * std::sin(a)});
    }
    return TRastreo::CodificarPolilinea(p);
}

QString ruta(int puntos)
{
    // The fixed seed gives the same walk on each call, so runs can be compared.
    std::mt19937 gen(7);
    // The mean step is +0.0001 degrees, so 20 000 points drift about 2 degrees north and east.
    std::uniform_real_distribution<double> paso(-0.0004, 0.0006);
    QList<TLatLon> p;
    TLatLon actual{-12.05, -77.04};
    for (int i = 0; i < puntos; ++i) {
        p.append(actual);
        actual.Lat += paso(gen);
        actual.Lon += paso(gen);
    }
    return TRastreo::CodificarPolilinea(p);
}

void BM_ContienePunto500(benchmark::State &state)
{
    TRastreo r;
    const QString q = cerca(500);
    std::mt19937 gen(1);
    // Offsets up to 0.07 exceed the largest radius, 0.065, so the points fall both inside and
    // outside the fence.
    std::uniform_real_distribution<double> d(-0.07, 0.07);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.ContienePunto(-12.05 + d(gen), -77.04 + d(gen), q));
}
BENCHMARK(BM_ContienePunto500);

void BM_DistanciaRuta20000(benchmark::State &state)
{
    TRastreo r;
    const QString q = ruta(20000);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.distanciaPolilyneP(q, -12.0, -77.0));
}
BENCHMARK(BM_DistanciaRuta20000)->Unit(benchmark::kMillisecond);

void BM_Decodificar(benchmark::State &state)
{
    const QString q = ruta(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TRastreo::DecodificarPuntos(q));
    // N is the point count, which Complexity fits to a straight line.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Decodificar)->RangeMultiplier(2)->Range(1250, 20000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();

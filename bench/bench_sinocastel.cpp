// OBD snapshot decoding: 100 000 stored snapshots of twelve parameters each.
#include "usinocastel.h"

#include <benchmark/benchmark.h>

namespace {

// Count, codes (little-endian) and values, as the data module reads them from the database.
QString snapshot()
{
    const char *codigos[] = {"210C", "210D", "2105", "2104", "212F", "2131", "2142", "2144",
                             "2114", "00FA", "0255", "2103"};
    const char *valores = "4A05" "3C" "C8" "80" "64" "1027" "3930" "0080" "C914" "A4704541" "10" "0102";
    QString s = QStringLiteral("%1").arg(int(std::size(codigos)), 2, 16, QLatin1Char('0')).toUpper();
    for (const char *c : codigos)
        s += QString::fromLatin1(c + 2, 2) + QString::fromLatin1(c, 2);
    return s + QString::fromLatin1(valores);
}

void BM_snapshots(benchmark::State &state)
{
    Tsinocastel sino;
    const QString cadena = snapshot();
    for (auto _ : state) {
        QStringList lineas;
        sino.datos_PIDS(cadena, lineas, true);
        benchmark::DoNotOptimize(lineas);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("snapshots");
}
BENCHMARK(BM_snapshots)->Iterations(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// A batch of 5 000 positions, 30 % of them repeated keys, against a geocoder that answers in
// 50 ms: wall time against the ideal (distinct positions x 50 ms / 10 lookups at a time), and the
// largest stall of the main thread's event loop while the batch runs.
#include "base/Settings.h"
#include "dRastreo.h"
#include "net/HttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int kPosiciones = 5000;
// The other 1500 of the 5000 positions are copies of these, which makes the 30 % of repeats.
constexpr int kDistintas = 3500;
constexpr int kDemoraMs = 50;

// The geocoder on a thread of its own, so it never competes with the measured main thread.
struct Geocoder {
    QThread hilo;
    HttpServer *http = nullptr;
    QString url;
    // Atomic because the server's handler counts on `hilo` while the benchmark reads the total
    // from the main thread.
    std::atomic<int> pedidos{0};

    Geocoder()
    {
        // The thread must be running its event loop before the blocking calls below, which wait
        // for it to execute them.
        hilo.start();
        auto *ctx = new QObject;
        // Work invoked on `ctx` runs in `hilo`, so the HttpServer created there belongs to that
        // thread.
        ctx->moveToThread(&hilo);
        QMetaObject::invokeMethod(
            ctx,
            [this] {
                http = new HttpServer([this](const HttpServerRequest &r) {
                    ++pedidos;
                    HttpServerResponse resp;
                    resp.contentType = "text/xml; charset=UTF-8";
                    resp.body = "<reversegeocode><result>Calle " + r.target.right(12) + "</result></reversegeocode>";
                    resp.delayMs = kDemoraMs;
                    return resp;
                });
                http->listen();
                url = http->baseUrl();
            },
            Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(ctx, [ctx] { delete ctx; }, Qt::BlockingQueuedConnection);
    }
    ~Geocoder()
    {
        // The server is deleted on its own thread, and before quit(): once the event loop has
        // ended, a blocking call to it would never return.
        QObject *h = http;
        QMetaObject::invokeMethod(h, [h] { delete h; }, Qt::BlockingQueuedConnection);
        hilo.quit();
        hilo.wait();
    }
};

QList<TGeoPos> lote()
{
    // The fixed seed gives the same batch, in the same order, on each run.
    std::mt19937 gen(42);
    QList<TGeoPos> p;
    for (int i = 0; i < kDistintas; ++i) {
        // Lays the points on a grid 100 columns wide, 0.001 degrees apart. The integer division
        // picks the row: i = 3499 gives row 34 and column 99, so -12.034, -77.099.
        const double lat = -12 - (i / 100) * 0.001;
        const double lon = -77 - (i % 100) * 0.001;
        p.append({lat, lon, TRastreo::GeoKey(lat, lon)});
    }
    std::uniform_int_distribution<int> cual(0, kDistintas - 1);
    for (int i = kDistintas; i < kPosiciones; ++i)
        p.append(p[cual(gen)]);
    // Spreads the repeats through the batch instead of leaving them all at its end.
    std::shuffle(p.begin(), p.end(), gen);
    return p;
}

void BM_LoteGeocodificacion(benchmark::State &state)
{
    Geocoder geocoder;
    Settings::setOverride("geocodificacion/geocoder2_url", geocoder.url);
    Settings::setOverride("geocodificacion/nominatim_url", "");
    const QList<TGeoPos> posiciones = lote();
    double muro = 0;
    qint64 mayorPausa = 0;
    for (auto _ : state) {
        TRastreo r;
        bool listo = false;
        QEventLoop loop;
        QElapsedTimer reloj;
        QElapsedTimer tic;
        QTimer latido;
        latido.setTimerType(Qt::PreciseTimer);
        latido.setInterval(5);
        QObject::connect(&latido, &QTimer::timeout, [&] {
            // The timer should fire every 5 ms, so the excess is the time the event loop was held
            // up: a gap of 85 ms counts as a stall of 80.
            mayorPausa = std::max(mayorPausa, tic.elapsed() - 5);
            tic.restart();
        });
        reloj.start();
        tic.start();
        latido.start();
        r.geocodificar_lote(posiciones, [](int) {}, [&] {
            listo = true;
            loop.quit();
        });
        // If the batch finished inside the call, quit() came before exec() and would have no
        // effect; the loop would then wait for ever.
        if (!listo)
            loop.exec();
        muro = reloj.elapsed() / 1000.0;
        state.SetIterationTime(muro);
        latido.stop();
    }
    // 3500 x 50 / 10 / 1000 = 17.5 s. A run of 21 s therefore shows a `razon` of 1.2.
    const double ideal = kDistintas * kDemoraMs / 10 / 1000.0;
    state.counters["muro_s"] = muro;
    state.counters["ideal_s"] = ideal;
    state.counters["razon"] = muro / ideal;
    state.counters["mayor_pausa_ms"] = double(mayorPausa);
    state.counters["pedidos"] = geocoder.pedidos.load();
    Settings::clearOverrides();
}
// `pedidos` and `mayorPausa` build up over the iterations, so they describe a single batch only
// while the count stays at 1.
BENCHMARK(BM_LoteGeocodificacion)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

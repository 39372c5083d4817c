// The trip window's map tab and fence reports over 100 000 positions of one device at 10-second
// intervals: one replay step (target under 1 ms), the route drawing against the map's bare
// polyline of the same points (both built and painted once; target <= 1.5), and the fence
// entry-exit report over 50 fences against fetching the same history with a plain query
// (addresses and crossings answer at once; target <= 1.3). A database of its own in the sandbox
// (ZRZ_SANDBOX_ENV) with the service schema.
#include "Da_base.h"
#include "Da_conexion.h"
#include "Da_reportes_recorrido.h"
#include "Fo_recorrido.h"
#include "HistorialSintetico.h"
#include "SesionPrincipal.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "map/MapShapes.h"
#include "map/MapView.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTabWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <cstdio>

namespace {

constexpr int kFilas = 100000;
const QString kDispositivo = QStringLiteral("BENCHMAPA01");
const QString kBase = QStringLiteral("zrz_test_bench_mapa");
const QDateTime kDesde(QDate(2024, 3, 1), QTime(0, 0));
// The range covers the whole history: 100 000 rows at 10 seconds last about 11.6 days, so they end
// on 12 March.
const QDateTime kHasta(QDate(2024, 3, 31), QTime(23, 59, 59));
// Filled by preparar() and shut down by main(). It stays null when the sandbox is absent or when
// no benchmark that needs it was selected.
std::unique_ptr<sesion::Programa> g_programa;

// The program's modules on the benchmark's database, made once.
bool preparar()
{
    // The result is kept, failure included, so the benchmarks can all call this first and only the
    // first call does any work.
    static const bool listo = [] {
        g_programa = sesion::programaSobreBase(kBase, sesion::Iconos | sesion::ReportesRecorrido);
        if (!g_programa)
            return false;
        // Must be the same user as in the rows inserted below and in the Q_geocercas parameter,
        // all of which use 1.
        Dat_base->cod_usuario = 1;
        Connection *db = Dat_conexion->DI_zavuzuzir;
        // The fences are rewritten only when historialDeCiclos returns true. The deletes then come
        // first, so that a rebuild does not add a second set of 50, and the device's links go
        // before the fences they point to.
        if (sesion::historialDeCiclos(*db, kDispositivo, kDesde, kFilas, 45)) {
            db->execute(QStringLiteral("delete from dispositivo_cerca where id = :i"), {{"i", kDispositivo}});
            db->execute(QStringLiteral("delete from cercas where usuario = 1"));
            db->execute(QStringLiteral("delete from geocercas where usuario = 1"));
            // 50 fences along the way: 25 circular geofences, 20 squares (speed limit 30) and 5 routes.
            for (int k = 0; k < 25; ++k)
                db->execute(QStringLiteral("insert into geocercas (usuario, descripcion, c_lat, c_lon, radio) values "
                                           "(1, :n, -11.9955, :lon, 0.2)"),
                            {{"n", QStringLiteral("GEO %1").arg(k)}, {"lon", -77.0 + k * 0.0022}});
            for (int k = 0; k < 25; ++k) {
                const double lon = -77.0 + k * 0.0022 + 0.001;
                // True for k = 4, 9, 14, 19 and 24. Such a fence is a line of two points, for k =
                // 4 along longitude -76.9902, and the flag is stored as tipo. The others are
                // squares given by four corners without repeating the first; k = 0 spans
                // longitudes -76.9995 to -76.9985.
                const bool ruta = k % 5 == 4;
                const QString cerca = ruta ? TRastreo::CodificarPolilinea({{-12.0, lon}, {-11.991, lon}})
                                           : TRastreo::CodificarPolilinea({{-12.0, lon - 0.0005}, {-11.991, lon - 0.0005},
                                                                           {-11.991, lon + 0.0005}, {-12.0, lon + 0.0005}});
                db->execute(QStringLiteral("insert into cercas (usuario, descripcion, cerca, tipo, tolerancia, "
                                           "max_velocidad) values (1, :n, :c, :t, 20, 30)"),
                            {{"n", QStringLiteral("CERCA %1").arg(k)}, {"c", cerca.toLatin1()}, {"t", ruta}});
                // last_insert_id() belongs to the connection and changes with the next automatic
                // key, so it has to be read on the same db and before the link row is inserted.
                const qint64 codigo = db->scalar(QStringLiteral("select last_insert_id()")).toLongLong();
                db->execute(QStringLiteral("insert into dispositivo_cerca (id, cerca) values (:i, :c)"),
                            {{"i", kDispositivo}, {"c", codigo}});
            }
        }
        // Reopened after the inserts so that the dataset holds the new circular fences. This is
        // outside the if because the query must be open for user 1 even when the stored fences are
        // reused.
        Dat_base->Q_geocercas->close();
        Dat_base->Q_geocercas->param(QStringLiteral("usuario")).setValue(1);
        Dat_base->Q_geocercas->open();
        return true;
    }();
    return listo;
}


double segundos(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Summary lines added by the benchmarks and printed together by main() after the library's own
// table.
QStringList g_lineas;

// The window after CONSULTAR over the whole history.
TFor_recorrido &ventana()
{
    // One window serves all three benchmarks, so the long query runs once and outside their
    // timings. It needs the modules, so preparar() must have returned true before the first call.
    // The window is kept until the process ends.
    static TFor_recorrido *w = [] {
        auto *v = new TFor_recorrido;
        v->resize(1041, 595);
        v->inicializar(kDispositivo, QStringLiteral("1"), 25, 0, 100, 0, 0);
        v->show();
        QCoreApplication::processEvents();
        // The dates must be in place before the click below, since they set the period to be
        // consulted.
        v->cxDateEdit1->setDateTime(kDesde);
        v->cxDateEdit2->setDateTime(kHasta);
        v->B_consultar_registro->click();
        v->cxPageControl1->setCurrentWidget(v->tab_mapa);
        QCoreApplication::processEvents();
        return v;
    }();
    return *w;
}

void BM_PasoSimulacion(benchmark::State &state)
{
    if (!preparar()) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    TFor_recorrido &w = ventana();
    // The window and its dataset are shared, so the cursor may be anywhere when this starts; the
    // replay begins from the first row.
    Dat_reportes_recorrido->Q_historico->first();
    int pasos = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        w.paso_simulacion();
        ++pasos;
        // Goes back to the start when the rows run out, so that the next timed step has a row to
        // replay.
        if (Dat_reportes_recorrido->Q_historico->eof())
            Dat_reportes_recorrido->Q_historico->first();
    }
    const double ms = segundos(t0, std::chrono::steady_clock::now()) * 1000 / pasos;
    g_lineas << QString::asprintf("replay step over %d rows: %.4f ms a step (target < 1 ms)", kFilas, ms);
}
// With a fixed count the function is called once. Otherwise the library would call it several
// times while looking for a count, and each call would add its line to g_lineas. The same holds
// for the two benchmarks below.
BENCHMARK(BM_PasoSimulacion)->Iterations(5000);

void BM_DibujarRuta(benchmark::State &state)
{
    if (!preparar()) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    TFor_recorrido &w = ventana();
    double ruta = 0;
    double pintura = 0;
    double plana = 0;
    int marcas = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.cxButton9->click();
        const auto tm = std::chrono::steady_clock::now();
        // Painting is part of the comparison: t0 to t1 covers building the route and rendering it,
        // just as t2 to t3 does for the bare polyline. The time from tm to t1 is also kept apart
        // as pintura, which is already included in ruta.
        const QImage a = w.map->renderImage();
        const auto t1 = std::chrono::steady_clock::now();
        pintura += segundos(tm, t1);
        // The marker count and the points are taken before clearShapes() empties the map. The
        // points are held in a local list, so they remain available for the plain polyline.
        marcas = w.map->shapes()->markerCount();
        const QList<GeoPoint> puntos = w.line->points();
        w.map->clearShapes();
        // Read after the map is cleared, so the clearing is charged to neither drawing and the
        // polyline is painted on a map without the route.
        const auto t2 = std::chrono::steady_clock::now();
        w.map->shapes()->addPolyline(puntos);
        const QImage b = w.map->renderImage();
        const auto t3 = std::chrono::steady_clock::now();
        // Leaves the map empty, so the next pass does not draw over this polyline.
        w.map->clearShapes();
        ruta += segundos(t0, t1);
        plana += segundos(t2, t3);
        benchmark::DoNotOptimize(a.width() + b.width());
    }
    state.counters["markers"] = marcas;
    const double n = double(state.iterations());
    g_lineas << QString::asprintf("route drawing (%d markers) %.3f s (painting %.3f s) against the bare polyline of "
                                  "its points %.3f s: ratio %.2f (target <= 1.5)",
                                  marcas, ruta / n, pintura / n, plana / n, ruta / plana);
}
BENCHMARK(BM_DibujarRuta)->Unit(benchmark::kSecond)->Iterations(2);

void BM_ReporteGeocercas(benchmark::State &state)
{
    if (!preparar()) {
        state.SkipWithError("sandbox not running (ZRZ_SANDBOX_ENV)");
        return;
    }
    TFor_recorrido &w = ventana();
    // A separate query with the same SQL text as the window's, so the baseline fetches the same
    // rows without closing or moving the dataset the report reads. ventana() has to come first, as
    // its query is the one being compared.
    SqlQuery plano(Dat_conexion->DI_zavuzuzir, QStringLiteral("plano"));
    plano.setSql(Dat_reportes_recorrido->Q_historico->sql());
    double lectura = 0;
    double reporte = 0;
    int estancias = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Closed before the parameters are set, so that open() runs the query afresh in each pass
        // instead of keeping the rows of the last one.
        plano.close();
        plano.param(QStringLiteral("id_dispositivo")).setValue(kDispositivo);
        plano.param(QStringLiteral("fec_ini")).setValue(kDesde);
        plano.param(QStringLiteral("fec_fin")).setValue(kHasta);
        plano.open();
        const auto t1 = std::chrono::steady_clock::now();
        plano.close();
        w.bt_reporte_geocercas->click();
        const auto t2 = std::chrono::steady_clock::now();
        // Overwritten in each pass, so the figure shown is the last pass's number of stays, while
        // the two times are sums.
        estancias = w.VT_geocercas->recordCount();
        lectura += segundos(t0, t1);
        reporte += segundos(t1, t2);
    }
    state.counters["stays"] = estancias;
    g_lineas << QString::asprintf("fence report over %d rows and 50 fences (%d stays): %.2f s against a fetch of %.2f s: "
                                  "ratio %.2f (target <= 1.3)",
                                  kFilas, estancias, reporte / double(state.iterations()),
                                  lectura / double(state.iterations()), reporte / lectura);
}
BENCHMARK(BM_ReporteGeocercas)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is being constructed, so this must come
    // before it. With the offscreen plugin the window and the map can be rendered on a machine
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The program is ended and released here, while app still exists. Left to the destruction of
    // globals, the release would happen after main() had already destroyed the QApplication.
    if (g_programa)
        g_programa->terminar();
    g_programa.reset();
    // Empty when the benchmarks were skipped or filtered out, in which case nothing more is
    // printed.
    if (!g_lineas.isEmpty())
        std::printf("%s\n", qPrintable(g_lineas.join(QStringLiteral("; "))));
    return 0;
}

// One frame of the map widget with 0, 1 000, 5 000 and 20 000 labelled, turned markers, and with a
// 20 000-vertex route, all inside a 1280 x 800 view without tiles.
#include "map/MapShapes.h"
#include "map/MapView.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <vector>

namespace {
constexpr QSize kSize(1280, 800);

void prepare(MapView &map)
{
    map.resize(kSize);
    map.setTileSource(TileSources::none());
    map.setCenter(-12.05, -77.04, 12);
}

// This thread's processor time: the machine is shared, and a frame is drawn on one thread.
double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Median processor time of a frame of each marker run, by (labels shown, marker count).
std::map<std::pair<bool, long>, double> g_median;

double frame(benchmark::State &state, MapView &map)
{
    QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    map.renderImage(); // first frame: pictures and label texts are prepared once
    std::vector<double> times;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        QPainter p(&img);
        map.render(p, map.viewport());
        p.end();
        benchmark::DoNotOptimize(img.constBits());
        times.push_back(threadSeconds() - t0);
    }
    if (times.empty())
        return 0;
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return times[times.size() / 2];
}

void markers(benchmark::State &state, bool withLabels)
{
    MapView map;
    prepare(map);
    const GeoBounds b = map.viewport().visibleBounds();
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> lat(b.south, b.north), lon(b.west, b.east), angle(0, 360);
    MapShapeGroup *g = map.shapes();
    MarkerLabels labels;
    labels.visible = withLabels;
    labels.margin = 30;
    g->setLabels(labels);
    g->beginUpdate();
    const quint32 colours[] = {0x0000FF, 0x00A000, 0xC06000, 0x808080};
    for (int i = 0; i < state.range(0); ++i) {
        MapMarker *m = g->addMarker(lat(gen), lon(gen));
        m->setIconIndex(2);
        m->setAngle(int(angle(gen)));
        m->setColor(colours[i % 4]);
        m->setPropertyText(QStringLiteral("titulo"), QStringLiteral("ABC-%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    g->endUpdate();
    g_median[{withLabels, long(state.range(0))}] = frame(state, map);
}

void BM_LabelledMarkers(benchmark::State &state)
{
    markers(state, true);
}
BENCHMARK(BM_LabelledMarkers)->Arg(0)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MarkersWithoutLabels(benchmark::State &state)
{
    markers(state, false);
}
BENCHMARK(BM_MarkersWithoutLabels)->Arg(5000)->Unit(benchmark::kMillisecond);

// A day of driving: 20 000 fixes some 15 m apart, the whole route fitted into the view.
void BM_RouteFitted(benchmark::State &state)
{
    MapView map;
    prepare(map);
    std::mt19937 gen(7);
    std::normal_distribution<double> turn(0, 0.15);
    QList<GeoPoint> pts;
    GeoPoint p{-12.05, -77.04};
    double heading = 0;
    for (int i = 0; i < state.range(0); ++i) {
        heading += turn(gen);
        p.lat += 0.000135 * std::cos(heading);
        p.lon += 0.000135 * std::sin(heading);
        pts.append(p);
    }
    MapPolyline *line = map.shapes()->addPolyline(pts);
    line->setWidth(3);
    line->setColor(0xFF0000);
    map.fitBounds(pts);
    frame(state, map);
}
BENCHMARK(BM_RouteFitted)->Arg(20000)->Unit(benchmark::kMillisecond);

// The worst case: 20 000 vertices a few pixels apart, every one of them in view.
void BM_RouteDense(benchmark::State &state)
{
    MapView map;
    prepare(map);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> step(-0.0009, 0.0009);
    QList<GeoPoint> pts;
    GeoPoint p{-12.05, -77.04};
    for (int i = 0; i < state.range(0); ++i) {
        p.lat = std::clamp(p.lat + step(gen), -12.13, -11.97);
        p.lon = std::clamp(p.lon + step(gen), -77.17, -76.91);
        pts.append(p);
    }
    MapPolyline *line = map.shapes()->addPolyline(pts);
    line->setWidth(3);
    line->setColor(0xFF0000);
    frame(state, map);
}
BENCHMARK(BM_RouteDense)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto with = g_median.find({true, 5000L});
    const auto without = g_median.find({false, 5000L});
    if (with != g_median.end() && without != g_median.end() && without->second > 0)
        std::printf("map frame, 5000 markers labelled / unlabelled: %.2fx (%.2f ms / %.2f ms, median processor time; target <= 1.5x)\n",
                    with->second / without->second, with->second * 1e3, without->second * 1e3);
    else
        std::printf("map frame, 5000 markers labelled / unlabelled: not measured (target <= 1.5x)\n");
    return 0;
}

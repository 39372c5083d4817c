// A date-axis line chart bound to a memory table, drawn into an image: a week of speeds taken as
// 1 000 000 points against the same week as 5 000. Each frame moves the visible range a little,
// so the series is thinned again before it is drawn (as a zoom or a resize would). The last line
// gives the ratio of the two frame times.
#include "chart/ChartThinning.h"
#include "chart/ChartView.h"
#include "dataset/MemTable.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr QSize kSize(1200, 400);

// Speed at a moment of a week of driving: slow swings, a shorter wave and noise; the same curve
// whatever the number of points taken from it.
double speed(double seconds, long long i)
{
    const double pi = 3.14159265358979;
    const double noise = double((i * 7919LL) % 13) - 6;
    return std::max(0.0, 55 + 35 * std::sin(2 * pi * seconds / 10800) + 15 * std::sin(2 * pi * seconds / 420) + noise);
}

std::unique_ptr<MemTable> history(int rows)
{
    auto t = std::make_unique<MemTable>(QStringLiteral("Q_historico"));
    t->addField(QStringLiteral("FECHA"), FieldType::DateTime);
    t->addField(QStringLiteral("VELOCIDAD"), FieldType::Float);
    t->open();
    t->disableControls();
    const QDateTime d0(QDate(2025, 1, 1), QTime(0, 0));
    const double step = 7 * 86400.0 / rows;
    for (int i = 0; i < rows; ++i)
        t->appendRecord({d0.addMSecs(qint64(i * step * 1000)), speed(i * step, i)});
    t->enableControls();
    return t;
}

// Kept across repetitions: filling a million rows takes longer than the measurement.
MemTable *table(int rows)
{
    static std::map<int, std::unique_ptr<MemTable>> tables;
    auto &t = tables[rows];
    if (!t)
        t = history(rows);
    return t.get();
}

void BM_LineChartFrame(benchmark::State &state)
{
    MemTable *data = table(int(state.range(0)));
    ChartView chart;
    chart.setKind(ChartKind::Line);
    chart.setDataSet(data);
    chart.setXField(QStringLiteral("FECHA"));
    chart.setValueField(QStringLiteral("VELOCIDAD"));
    chart.setDateFormat(QStringLiteral("dd-MM-yy hh:mm"));
    chart.setAxisLabelAngle(-90);
    chart.setLegend(ChartLegend::None);
    chart.resize(kSize);
    chart.show();
    QApplication::processEvents();
    const auto t0 = std::chrono::steady_clock::now();
    chart.refresh(); // the reading of the table, once
    const double readMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    QApplication::processEvents();
    auto *axis = qobject_cast<QDateTimeAxis *>(chart.chart()->axes(Qt::Horizontal).value(0));
    const QDateTime from = axis->min(), to = axis->max();
    QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    qint64 shift = 0;
    for (auto _ : state) {
        shift = shift == 0 ? 1000 : 0;
        axis->setRange(from.addMSecs(shift), to.addMSecs(shift));
        QPainter p(&img);
        chart.chartView()->render(&p);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    auto *line = qobject_cast<QLineSeries *>(chart.chart()->series().value(0));
    state.counters["read_ms"] = readMs;
    state.counters["drawn_points"] = line ? double(line->count()) : 0.0;
}
BENCHMARK(BM_LineChartFrame)->Arg(5000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3);

// The thinning alone, of the same week over 1 100 columns.
void BM_ThinningOnly(benchmark::State &state)
{
    const int rows = int(state.range(0));
    std::vector<double> xs(static_cast<size_t>(rows)), ys(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        xs[size_t(i)] = i * (7 * 86400000.0 / rows);
        ys[size_t(i)] = speed(xs[size_t(i)] / 1000, i);
    }
    const ChartThinning::Series series(std::move(xs), std::move(ys));
    double shift = 0;
    for (auto _ : state) {
        shift = shift == 0 ? 1000 : 0;
        benchmark::DoNotOptimize(series.thin(shift, 7 * 86400000.0 + shift, 1100));
    }
}
BENCHMARK(BM_ThinningOnly)->Arg(5000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Keeps the best processor time per frame of each size over the repetitions (the least disturbed
// by other work on the machine) to print the ratio at the end.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration)
                continue;
            const std::string name = r.run_name.function_name + "/" + r.run_name.args;
            auto it = times.find(name);
            if (it == times.end() || r.GetAdjustedCPUTime() < it->second)
                times[name] = r.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto small = reporter.times.find("BM_LineChartFrame/5000");
    const auto large = reporter.times.find("BM_LineChartFrame/1000000");
    if (small == reporter.times.end() || large == reporter.times.end() || small->second <= 0) {
        std::printf("line chart frame 1000000 / 5000 points: not measured (target <= 1.5)\n");
        return 1;
    }
    std::printf("line chart frame 1000000 / 5000 points: %.2fx (target <= 1.5x)\n", large->second / small->second);
    return 0;
}

// The trend plug-in's costs: redrawing a day of three series at two samples a
// second (172,800 points each) with and without the reduction to pixel
// columns, and the memory its sample store holds after 10 minutes against
// after 24 hours of samples at the default 10-minute window.
// Run from the build folder: QT_QPA_PLATFORM=offscreen bench/bench_trend
#include "kymo/sample_store.h"
#include "kymo/trend_chart.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr std::int64_t Day = 24 * 3600 * 1000LL;
constexpr std::int64_t Start = 1765584000000LL;

double residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble();
    return 0;
}

void fill(kymo::SampleStore& store, std::int64_t span) {
    for (std::int64_t t = 0; t <= span; t += 500) {
        const double x = double(t) / 60000.0;
        store.append(Start + t,
                     {800 + 300 * std::sin(x / 7), 21 + 2 * std::sin(x / 50), 1013 + std::sin(x)});
    }
}

struct Chart {
    kymo::SampleStore store{3, Day, 10000, Day};
    kymo::TrendChart chart;
    Chart() {
        fill(store, Day);
        chart.setLines({{"CO2", "ppm"}, {"Temperature", "degC"}, {"Pressure", "hPa"}});
        chart.resize(800, 400);
        chart.show();
    }
    QList<QList<QPointF>> points(bool reduce) const {
        const std::int64_t to = store.latestTime();
        const std::int64_t from = to - Day;
        QList<QList<QPointF>> out;
        for (int i = 0; i < 3; ++i) {
            out.append(reduce ? store.reduced(i, from, to, chart.columns())
                              : store.points(i, from, to));
        }
        return out;
    }
    void draw(bool reduce) {
        const std::int64_t to = store.latestTime();
        chart.showPoints(points(reduce), to - Day, to);
        benchmark::DoNotOptimize(chart.grab());
    }
};

// The data half alone: the day's points out of the store and reduced.
void BM_ReduceDay(benchmark::State& state) {
    Chart c;
    for (auto _ : state)
        benchmark::DoNotOptimize(c.points(true));
}
BENCHMARK(BM_ReduceDay)->Unit(benchmark::kMillisecond);

void BM_RedrawDayReduced(benchmark::State& state) {
    Chart c;
    for (auto _ : state)
        c.draw(true);
}
BENCHMARK(BM_RedrawDayReduced)->Unit(benchmark::kMillisecond);

// The floor: the same chart with a minute of points, where nothing is reduced.
void BM_RedrawMinute(benchmark::State& state) {
    Chart c;
    const std::int64_t to = c.store.latestTime();
    QList<QList<QPointF>> points;
    for (int i = 0; i < 3; ++i)
        points.append(c.store.points(i, to - 60000, to));
    for (auto _ : state) {
        c.chart.showPoints(points, to - 60000, to);
        benchmark::DoNotOptimize(c.chart.grab());
    }
}
BENCHMARK(BM_RedrawMinute)->Unit(benchmark::kMillisecond);

void BM_RedrawDayAllPoints(benchmark::State& state) {
    Chart c;
    for (auto _ : state)
        c.draw(false);
}
BENCHMARK(BM_RedrawDayAllPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory grown by a store fed span of samples at the 10-minute window.
void BM_StoreMemory(benchmark::State& state) {
    const std::int64_t span = state.range(0) * 60000;
    for (auto _ : state) {
        const double before = residentKiB();
        kymo::SampleStore store(3, 10 * 60000, 10000, Day);
        fill(store, span);
        state.counters["rows"] = double(store.rowCount());
        state.counters["buckets"] = double(store.bucketCount());
        state.counters["grown_KiB"] = residentKiB() - before;
    }
}
BENCHMARK(BM_StoreMemory)->Arg(10)->Arg(24 * 60)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

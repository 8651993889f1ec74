// The trend plug-in's costs, and the figures behind its choice of plotting
// library: a day of three series at two samples a second (172,800 points
// each) redrawn into an offscreen pixmap of the shipped chart's size, by Qt
// Charts and by QCustomPlot, fed every point or fed our store's reduction to
// pixel columns; and the memory the sample store holds after 10 minutes,
// 24 hours and 48 hours of samples at the default 10-minute window.
// Run from the build folder: QT_QPA_PLATFORM=offscreen bench/bench_trend
// (the memory figures one per process: --benchmark_filter=StoreMemory/10/,
// then StoreMemory/1440/ and StoreMemory/2880/).
#include "kymo/sample_store.h"
#include "kymo/trend_chart.h"
#include "resident_memory.h"

#include "kymo/custom_plot.h"
#include <QApplication>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <benchmark/benchmark.h>
#include <cmath>
#include <malloc.h>

using orvo::bench::residentKiB;

namespace {

constexpr std::int64_t Day = 24 * 3600 * 1000LL;
constexpr std::int64_t Start = 1765584000000LL;
// The chart's size in the shipped Trend tab (9900 x 6000 twips at 96 dpi,
// less the controls and the series lines).
constexpr int Width = 648;
constexpr int Height = 300;

double heapKiB() {
    return double(mallinfo2().uordblks) / 1024.0;
}

void fill(kymo::SampleStore& store, std::int64_t span) {
    for (std::int64_t t = 0; t <= span; t += 500) {
        const double x = double(t) / 60000.0;
        store.append(Start + t,
                     {800 + 300 * std::sin(x / 7), 21 + 2 * std::sin(x / 50), 1013 + std::sin(x)});
    }
}

// A day of samples, all held as they came (the window is the day).
const kymo::SampleStore& dayStore() {
    static kymo::SampleStore store = [] {
        kymo::SampleStore s(3, Day, 10000, Day);
        fill(s, Day);
        return s;
    }();
    return store;
}

using Points = QList<QList<QPointF>>;

Points dayPoints(int columns) {
    const kymo::SampleStore& store = dayStore();
    const std::int64_t to = store.latestTime();
    Points out;
    for (int i = 0; i < 3; ++i)
        out.append(columns > 0 ? store.reduced(i, to - Day, to, columns)
                               : store.points(i, to - Day, to));
    return out;
}

// Qt Charts as the plug-in first used it: a line series per series on a
// date-time axis and a value axis per unit.
struct ChartsPlot {
    QChartView view;
    QDateTimeAxis* time = new QDateTimeAxis;
    QList<QLineSeries*> series;
    ChartsPlot() {
        auto* chart = new QChart;
        chart->addAxis(time, Qt::AlignBottom);
        time->setFormat(QStringLiteral("HH:mm:ss"));
        for (int i = 0; i < 3; ++i) {
            auto* axis = new QValueAxis;
            chart->addAxis(axis, i % 2 ? Qt::AlignRight : Qt::AlignLeft);
            auto* s = new QLineSeries;
            chart->addSeries(s);
            s->attachAxis(time);
            s->attachAxis(axis);
            series.append(s);
        }
        view.setChart(chart);
        view.resize(Width, Height);
        view.show();
    }
    void show(const Points& points) {
        const std::int64_t to = dayStore().latestTime();
        time->setRange(QDateTime::fromMSecsSinceEpoch(to - Day),
                       QDateTime::fromMSecsSinceEpoch(to));
        for (int i = 0; i < 3; ++i) {
            series[i]->replace(points[i]);
            auto* axis = static_cast<QValueAxis*>(series[i]->attachedAxes().back());
            double low = 1e300, high = -1e300;
            for (const QPointF& p : points[i])
                low = std::min(low, p.y()), high = std::max(high, p.y());
            axis->setRange(low, high);
        }
    }
    QPixmap draw() { return view.grab(); }
};

// QCustomPlot with its adaptive sampling: a graph per series, a key axis in
// seconds, a value axis per unit.
struct CustomPlot {
    QCustomPlot plot;
    QList<QCPGraph*> graphs;
    CustomPlot() {
        auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
        ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
        plot.xAxis->setTicker(ticker);
        QCPAxisRect* rect = plot.axisRect();
        for (int i = 0; i < 3; ++i) {
            QCPAxis* axis =
                i == 0 ? plot.yAxis : rect->addAxis(i % 2 ? QCPAxis::atRight : QCPAxis::atLeft);
            graphs.append(plot.addGraph(plot.xAxis, axis));
        }
        plot.resize(Width, Height);
        plot.show();
    }
    void show(const Points& points) {
        const double to = double(dayStore().latestTime()) / 1000.0;
        plot.xAxis->setRange(to - double(Day) / 1000.0, to);
        for (int i = 0; i < 3; ++i) {
            QVector<QCPGraphData> data;
            data.reserve(points[i].size());
            for (const QPointF& p : points[i])
                data.append(QCPGraphData(p.x() / 1000.0, p.y()));
            graphs[i]->data()->set(data, true);
            graphs[i]->rescaleValueAxis();
        }
    }
    QPixmap draw() { return plot.toPixmap(Width, Height); }
};

// The data half alone: the day's points out of the store and reduced.
void BM_ReduceDay(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(dayPoints(Width));
}
BENCHMARK(BM_ReduceDay)->Unit(benchmark::kMillisecond);

// Every point handed over and drawn: what each library does with 3 x 172,800.
void BM_QtChartsDayAllPoints(benchmark::State& state) {
    ChartsPlot c;
    const Points points = dayPoints(0);
    for (auto _ : state) {
        c.show(points);
        benchmark::DoNotOptimize(c.draw());
    }
}
BENCHMARK(BM_QtChartsDayAllPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QCustomPlotDayAllPoints(benchmark::State& state) {
    CustomPlot c;
    const Points points = dayPoints(0);
    for (auto _ : state) {
        c.show(points);
        benchmark::DoNotOptimize(c.draw());
    }
}
BENCHMARK(BM_QCustomPlotDayAllPoints)->Unit(benchmark::kMillisecond);

// The points held by the library, only redrawn (QCustomPlot's adaptive
// sampling at work; a live chart would append a point between redraws).
void BM_QtChartsDayRedrawOnly(benchmark::State& state) {
    ChartsPlot c;
    c.show(dayPoints(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(c.draw());
}
BENCHMARK(BM_QtChartsDayRedrawOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QCustomPlotDayRedrawOnly(benchmark::State& state) {
    CustomPlot c;
    c.show(dayPoints(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(c.draw());
}
BENCHMARK(BM_QCustomPlotDayRedrawOnly)->Unit(benchmark::kMillisecond);

// Our store's reduction to pixel columns, handed over and drawn.
void BM_QtChartsDayReduced(benchmark::State& state) {
    ChartsPlot c;
    for (auto _ : state) {
        c.show(dayPoints(Width));
        benchmark::DoNotOptimize(c.draw());
    }
}
BENCHMARK(BM_QtChartsDayReduced)->Unit(benchmark::kMillisecond);

void BM_QCustomPlotDayReduced(benchmark::State& state) {
    CustomPlot c;
    for (auto _ : state) {
        c.show(dayPoints(Width));
        benchmark::DoNotOptimize(c.draw());
    }
}
BENCHMARK(BM_QCustomPlotDayReduced)->Unit(benchmark::kMillisecond);

// The plug-in's own chart as it redraws a day: reduce, hand over, draw.
void BM_TrendChartDay(benchmark::State& state) {
    kymo::TrendChart chart;
    chart.setLines({{"CO2", "ppm"}, {"Temperature", "degC"}, {"Pressure", "hPa"}});
    chart.resize(Width, Height);
    chart.show();
    const std::int64_t to = dayStore().latestTime();
    for (auto _ : state) {
        chart.showPoints(dayPoints(chart.columns()), to - Day, to);
        benchmark::DoNotOptimize(chart.grab());
    }
}
BENCHMARK(BM_TrendChartDay)->Unit(benchmark::kMillisecond);

// Memory grown by a store fed span of samples at the 10-minute window: the
// heap it holds, and the process's resident memory.
void BM_StoreMemory(benchmark::State& state) {
    const std::int64_t span = state.range(0) * 60000;
    for (auto _ : state) {
        const double rss = residentKiB();
        const double heap = heapKiB();
        kymo::SampleStore store(3, 10 * 60000, 10000, Day);
        fill(store, span);
        state.counters["rows"] = double(store.rowCount());
        state.counters["buckets"] = double(store.bucketCount());
        state.counters["heap_KiB"] = heapKiB() - heap;
        state.counters["rss_grown_KiB"] = residentKiB() - rss;
        state.counters["rss_KiB"] = residentKiB();
    }
}
BENCHMARK(BM_StoreMemory)
    ->Arg(10)
    ->Arg(24 * 60)
    ->Arg(48 * 60)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

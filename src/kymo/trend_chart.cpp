#include "kymo/trend_chart.h"

#include <cmath>
#include <limits>

namespace kymo {

namespace {

const QList<QColor> Colors = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                              QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
                              QColor(0xff, 0x7f, 0x0e), QColor(0x8c, 0x56, 0x4b)};

// The chart's keys are seconds, as its date-time ticker counts them.
double seconds(qint64 ms) {
    return double(ms) / 1000.0;
}

} // namespace

TrendChart::TrendChart(QWidget* parent) : QCustomPlot(parent) {
    setObjectName(QStringLiteral("chtTrend"));
    setAccessibleName(QStringLiteral("Trend chart"));
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
    xAxis->setTicker(ticker);
    legend->setVisible(true);
    legend->setBrush(QColor(255, 255, 255, 200));
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    // Only time zooms and moves: the value axes fit what is shown.
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    axisRect()->setRangeDragAxes(QList<QCPAxis*>{xAxis});
    axisRect()->setRangeZoomAxes(QList<QCPAxis*>{xAxis});
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &TrendChart::timeMoved);
}

void TrendChart::setLines(const QList<Line>& lines) {
    clearGraphs();
    for (QCPAxis* axis : std::as_const(m_axes))
        if (axis != yAxis && axis != yAxis2)
            axisRect()->removeAxis(axis);
    m_axes.clear();
    yAxis2->setVisible(false);
    m_lines.clear();
    for (int i = 0; i < lines.size(); ++i) {
        QCPGraph* graph = addGraph(xAxis, valueAxis(lines[i].unit));
        graph->setName(lines[i].name);
        graph->setPen(QPen(Colors[i % Colors.size()], 1));
        m_lines.push_back(Drawn{graph, 0});
    }
    replot();
}

// The first unit on the left, the second on the right, then alternating.
QCPAxis* TrendChart::valueAxis(const QString& unit) {
    QCPAxis*& axis = m_axes[unit];
    if (axis)
        return axis;
    const qsizetype n = m_axes.size();
    if (n == 1)
        axis = yAxis;
    else if (n == 2)
        axis = yAxis2;
    else
        axis = axisRect()->addAxis(n % 2 ? QCPAxis::atLeft : QCPAxis::atRight);
    axis->setVisible(true);
    axis->setTickLabels(true);
    axis->setLabel(unit);
    return axis;
}

void TrendChart::showPoints(const QList<QList<QPointF>>& points, qint64 from, qint64 to) {
    m_showing = true;
    xAxis->setRange(seconds(from), seconds(to));
    m_showing = false;
    for (std::size_t i = 0; i < m_lines.size() && qsizetype(i) < points.size(); ++i) {
        QVector<QCPGraphData> data;
        data.reserve(points[qsizetype(i)].size());
        int runs = 0;
        bool broken = true;
        for (const QPointF& p : points[qsizetype(i)]) {
            data.append(QCPGraphData(p.x() / 1000.0, p.y()));
            if (!std::isnan(p.y()) && broken)
                ++runs;
            broken = std::isnan(p.y());
        }
        // Sorted here: where the buckets meet the rows, a bucket's maximum
        // may stand after the first row.
        m_lines[i].graph->data()->set(data, false);
        m_lines[i].runs = runs;
    }
    fitAxes(points);
    // About one label per 120 pixels, so that no two "HH:mm:ss" touch.
    xAxis->ticker()->setTickCount(std::max(2, columns() / 120));
    replot();
}

void TrendChart::fitAxes(const QList<QList<QPointF>>& points) {
    QHash<QCPAxis*, std::pair<double, double>> ranges;
    for (std::size_t i = 0; i < m_lines.size() && qsizetype(i) < points.size(); ++i) {
        QCPAxis* axis = m_lines[i].graph->valueAxis();
        auto it = ranges.find(axis);
        if (it == ranges.end())
            it = ranges.insert(axis, {std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()});
        for (const QPointF& p : points[qsizetype(i)]) {
            if (std::isnan(p.y()))
                continue;
            it->first = std::min(it->first, p.y());
            it->second = std::max(it->second, p.y());
        }
    }
    for (auto it = ranges.begin(); it != ranges.end(); ++it) {
        auto [low, high] = it.value();
        if (low > high)
            continue; // nothing to show: keep the last range
        const double pad = high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 1.0);
        it.key()->setRange(low - pad, high + pad);
    }
}

void TrendChart::timeMoved(const QCPRange& range) {
    if (!m_showing)
        Q_EMIT viewChanged(qint64(std::llround(range.lower * 1000.0)),
                           qint64(std::llround(range.upper * 1000.0)));
}

int TrendChart::columns() const {
    const int plot = axisRect()->width();
    return std::max(plot > 0 ? plot : width(), 100);
}

int TrendChart::runCount(int line) const {
    return line >= 0 && std::size_t(line) < m_lines.size() ? m_lines[std::size_t(line)].runs : 0;
}

QCPAxis* TrendChart::axisOf(int line) const {
    return line >= 0 && std::size_t(line) < m_lines.size()
               ? m_lines[std::size_t(line)].graph->valueAxis()
               : nullptr;
}

} // namespace kymo

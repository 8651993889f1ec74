/*
 * Draws the trend lines on a chart with time along the bottom and one value axis per unit.
 * setLines rebuilds everything: it drops the old series and axes, then gives each line a color, a
 * shared axis for its unit and a first series that carries the line's legend entry. showPoints
 * must follow setLines, since it reads each line's first series. It cuts each line's points into
 * unbroken runs at NaN values, writes each run into its own series and empties the spare series.
 * fitAxes then sizes every value axis to the points of all lines that share it.
 */
#include "kymo/trend_chart.h"

#include <QDateTime>
#include <QLegendMarker>
#include <cmath>
#include <limits>

namespace kymo {

namespace {

// Line i takes color i modulo this list's size, so colors repeat once there are more lines than
// entries.
const QList<QColor> Colors = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                              QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
                              QColor(0xff, 0x7f, 0x0e), QColor(0x8c, 0x56, 0x4b)};

} // namespace

// The chart goes to the view's constructor: the default constructor makes a
// chart of its own that setChart() would release to no owner.
TrendChart::TrendChart(QWidget* parent)
    : QChartView(new QChart, parent), m_time(new QDateTimeAxis) {
    setObjectName(QStringLiteral("chtTrend"));
    QChart* c = chart();
    c->legend()->setAlignment(Qt::AlignTop);
    c->setMargins(QMargins(2, 2, 2, 2));
    m_time->setFormat(QStringLiteral("HH:mm:ss"));
    m_time->setTickCount(6);
    c->addAxis(m_time, Qt::AlignBottom);
    setRenderHint(QPainter::Antialiasing, false);
}

void TrendChart::setLines(const QList<Line>& lines) {
    chart()->removeAllSeries();
    // The axes are removed and deleted by hand, since removing an axis from a chart leaves it with
    // no owner.
    for (QValueAxis* axis : std::as_const(m_axes))
        chart()->removeAxis(axis), delete axis;
    m_axes.clear();
    m_lines.clear();
    for (int i = 0; i < lines.size(); ++i) {
        // Indexing by unit inserts a null entry for a new unit, so lines with the same unit share
        // one axis and only the first of them creates it.
        QValueAxis*& axis = m_axes[lines[i].unit];
        if (!axis) {
            axis = new QValueAxis;
            axis->setTitleText(lines[i].unit);
            // The size already counts the new axis, so sides alternate: the first unit goes left,
            // the second right, the third left again.
            chart()->addAxis(axis, m_axes.size() % 2 ? Qt::AlignLeft : Qt::AlignRight);
        }
        Drawn drawn;
        drawn.color = Colors[i % Colors.size()];
        drawn.axis = axis;
        m_lines.push_back(drawn);
        // Run 0 is created at once so every line has its legend entry and a name for showPoints,
        // even before any point arrives.
        run(m_lines.back(), 0, lines[i].name); // the legend's entry
    }
}

// Adds series to the line until run index exists and returns that run; each new series is tied to
// the time axis and the line's value axis.
QLineSeries* TrendChart::run(Drawn& drawn, int index, const QString& name) {
    while (int(drawn.runs.size()) <= index) {
        auto* series = new QLineSeries;
        series->setName(name);
        QPen pen(drawn.color);
        pen.setWidth(1); // thin lines take the fast path of the raster painter
        series->setPen(pen);
        chart()->addSeries(series);
        series->attachAxis(m_time);
        series->attachAxis(drawn.axis);
        // Every run after the first hides its legend marker, so a line broken into several runs
        // still has one legend entry.
        if (!drawn.runs.empty())
            for (QLegendMarker* marker : chart()->legend()->markers(series))
                marker->setVisible(false);
        drawn.runs.push_back(series);
    }
    return drawn.runs[std::size_t(index)];
}

void TrendChart::showPoints(const QList<QList<QPointF>>& points, qint64 from, qint64 to) {
    m_time->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
    for (std::size_t i = 0; i < m_lines.size() && qsizetype(i) < points.size(); ++i) {
        Drawn& drawn = m_lines[i];
        // Run 0 always exists after setLines, and it holds the line's name for any further runs.
        const QString name = drawn.runs.front()->name();
        int used = 0;
        QList<QPointF> current;
        // Writes the run collected so far into the next series and counts it; an empty run writes
        // nothing, so repeated NaNs make no empty series.
        const auto flush = [&] {
            if (!current.isEmpty())
                run(drawn, used++, name)->replace(current);
            current.clear();
        };
        for (const QPointF& p : points[qsizetype(i)]) {
            // A NaN ends the current run: y values 1, 2, NaN, 3 give runs [1, 2] and [3], and used
            // becomes 2.
            if (std::isnan(p.y()))
                flush();
            else
                current.append(p);
        }
        flush();
        // Series beyond the runs used now are emptied but kept for reuse, and ones already empty
        // are left untouched.
        for (std::size_t k = std::size_t(used); k < drawn.runs.size(); ++k)
            if (drawn.runs[k]->count() > 0)
                drawn.runs[k]->clear();
        drawn.used = used;
    }
    fitAxes(points);
}

// Collects the lowest and highest value over all lines on each axis, then sets every axis that got
// at least one value.
void TrendChart::fitAxes(const QList<QList<QPointF>>& points) {
    QHash<QValueAxis*, std::pair<double, double>> ranges;
    for (std::size_t i = 0; i < m_lines.size() && qsizetype(i) < points.size(); ++i) {
        auto it = ranges.find(m_lines[i].axis);
        if (it == ranges.end())
            it = ranges.insert(m_lines[i].axis, {std::numeric_limits<double>::infinity(),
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
        // Every value was NaN, so low stayed infinite and above high.
        if (low > high)
            continue; // nothing to show: keep the last range
        // The padding is 5% of the range; a flat line uses 5% of its value, at least 1. High 30
        // and low 10 give 9 to 31; 20 and 20 give 19 to 21.
        const double pad = high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 1.0);
        it.key()->setRange(low - pad, high + pad);
    }
}

int TrendChart::columns() const {
    const int plot = int(chart()->plotArea().width());
    // Before the chart is laid out the plot area is empty, so the widget's width stands in, and
    // never fewer than 100 columns.
    return std::max(plot > 0 ? plot : width(), 100);
}

// An index out of range gives 0 runs.
int TrendChart::runCount(int line) const {
    return line >= 0 && std::size_t(line) < m_lines.size() ? m_lines[std::size_t(line)].used : 0;
}

QValueAxis* TrendChart::axisOf(int line) const {
    return line >= 0 && std::size_t(line) < m_lines.size() ? m_lines[std::size_t(line)].axis
                                                           : nullptr;
}

} // namespace kymo

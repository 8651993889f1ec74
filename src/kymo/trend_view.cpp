/*
 * Decides which span of samples the chart shows, and draws it. The view either follows the newest
 * sample or is held at m_end, and end() picks between the two. setSpan, zoom, pan, setRange and
 * pause each change the span or the hold, then redraw. draw asks the store for each channel's
 * points, reduced to the chart's width, hands them to the chart, and then fills each channel's
 * label. The store and the channel list are references held from outside, so both must outlive the
 * view.
 */
#include "kymo/trend_view.h"

#include "kymo/frm_trend.h"
#include "values/value_text.h"

#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kymo {

namespace values = orvo::values;

namespace {

constexpr qint64 ShortestSpan = 10000; // as far as zooming in goes
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// 5000 becomes 10000; any span longer than LongestSpan becomes LongestSpan.
qint64 bounded(qint64 span) {
    return std::clamp<qint64>(span, ShortestSpan, TrendView::LongestSpan);
}

} // namespace

TrendView::TrendView(SampleStore& store, const std::vector<TrendChannel>& channels,
                     frmTrend* window)
    : m_store(store), m_channels(channels), m_window(window) {}

qint64 TrendView::end() const {
    // A held end of 0 or less counts as not held, and the view follows the newest sample.
    return m_held && m_end > 0 ? m_end : m_store.latestTime();
}

void TrendView::setSpan(qint64 ms) {
    m_span = bounded(ms);
    // Only a span chosen from the list reaches the store; zoom and setRange change just the span
    // shown.
    m_store.setFullSpan(m_span);
    draw();
}

void TrendView::zoom(double factor) {
    // A factor of 0.5 turns a 10-minute span into 5 minutes.
    m_span = bounded(qint64(double(m_span) * factor));
    showSpan();
    draw();
}

void TrendView::pan(double fraction) {
    // With a 10-minute span, -0.5 moves the end 5 minutes back. holdAt caps the end at the newest
    // sample, so panning forward stops there.
    holdAt(end() + qint64(double(m_span) * fraction));
    draw();
}

// A range that still reaches the newest sample keeps following it, any
// other is held where it was put.
void TrendView::setRange(qint64 from, qint64 to) {
    if (m_channels.empty())
        return;
    m_span = bounded(to - from);
    showSpan();
    // Within a pixel of the newest sample still reaches it.
    const qint64 pixel = m_window ? m_span / m_window->chart()->columns() : 0;
    if (to + pixel < m_store.latestTime())
        holdAt(to);
    else if (m_held)
        m_end = m_store.latestTime();
    draw();
}

void TrendView::pause(bool on) {
    // Pausing stores the newest time as the end; resuming clears it, so end() follows the newest
    // sample again.
    m_end = on ? m_store.latestTime() : 0;
    m_held = on;
    draw();
}

void TrendView::holdAt(qint64 end) {
    m_end = std::min<qint64>(end, m_store.latestTime());
    m_held = true;
    if (m_window) {
        // The Pause button is checked to show the hold, with its signals blocked so the change is
        // not reported as the person's.
        const QSignalBlocker quiet(m_window->cmdPause());
        m_window->cmdPause()->setChecked(true);
    }
}

void TrendView::showSpan() const {
    if (m_window)
        m_window->showLength(m_span);
}

void TrendView::draw() const {
    if (!m_window || m_channels.empty())
        return;
    const qint64 to = end();
    const qint64 from = to - m_span;
    // The chart's pixel columns set how far the store reduces each channel.
    const int columns = m_window->chart()->columns();
    QList<QList<QPointF>> points;
    for (int i = 0; i < int(m_channels.size()); ++i)
        points.append(m_store.reduced(i, from, to, columns));
    m_window->chart()->showPoints(points, from, to);
    showLatest(points, to);
}

// The latest value is the last row's, not the last point drawn: a column's
// last point may be its minimum or maximum.
void TrendView::showLatest(const QList<QList<QPointF>>& points, qint64 to) const {
    for (int i = 0; i < int(m_channels.size()); ++i) {
        QLabel* label = m_window->lblSeries(i);
        if (!label)
            continue;
        const TrendChannel& channel = m_channels[std::size_t(i)];
        double low = Nan, high = Nan;
        // The value is read at the span's end, so a held view shows the value at its end and not
        // the newest one.
        const double latest = m_store.valueAt(i, to);
        for (const QPointF& p : points[i]) {
            if (std::isnan(p.y()))
                continue;
            low = std::isnan(low) ? p.y() : std::min(low, p.y());
            high = std::isnan(high) ? p.y() : std::max(high, p.y());
        }
        const auto text = [&channel](double v) {
            // A channel with no number to show gets "-": no row at the end for latest, or no drawn
            // point for min and max.
            return std::isnan(v) ? QStringLiteral("-")
                                 : values::withUnit(values::numberText(v), channel.format);
        };
        label->setText(QStringLiteral("%1: %2  (min %3, max %4)")
                           .arg(channel.name, text(latest), text(low), text(high)));
    }
}

} // namespace kymo

#pragma once

#include "kymo/sample_store.h"
#include "kymo/trend_channel.h"

#include <QPointF>
#include <QPointer>
#include <vector>

namespace kymo {

class frmTrend;

// What part of the samples the chart shows, and the drawing of it: a span of
// time that ends at the newest sample and follows it, or that is held where
// the person put it (paused, moved in time, or zoomed away from the newest
// sample). Zooming keeps the span between 10 seconds and a day.
class TrendView {
public:
    TrendView(SampleStore& store, const std::vector<TrendChannel>& channels, frmTrend* window);

    // The longest span shown, and the history a trend keeps.
    static constexpr qint64 LongestSpan = 24 * 60 * 60000;

    qint64 span() const { return m_span; }
    // The end of the span shown: the newest sample unless held.
    qint64 end() const;
    bool held() const { return m_held; }

    // A window length chosen from the list.
    void setSpan(qint64 ms);
    void zoom(double factor);
    // Moves by a part of the span (negative: back in time) and holds there.
    void pan(double fraction);
    // The span the chart took from the wheel or a drag.
    void setRange(qint64 from, qint64 to);
    // Pause holds the view at the newest sample; its end follows again.
    void pause(bool on);
    void draw() const;

private:
    void holdAt(qint64 end);
    void showSpan() const;
    void showLatest(const QList<QList<QPointF>>& points, qint64 to) const;

    SampleStore& m_store;
    const std::vector<TrendChannel>& m_channels;
    QPointer<frmTrend> m_window;
    qint64 m_span = 10 * 60000;
    qint64 m_end = 0; // the end shown while held
    bool m_held = false;
};

} // namespace kymo

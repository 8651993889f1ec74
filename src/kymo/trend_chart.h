#pragma once

#include "kymo/custom_plot.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <vector>

namespace kymo {

// The chart of a trend: time along the bottom (HH:mm:ss), one value axis per
// unit, a graph per series. A point with NaN as y breaks its line, so a gap
// in the data shows as a gap. The wheel zooms the time axis about the
// pointer and dragging moves it; what the person asks for comes out as
// viewChanged, and the owner answers with the points for that view.
class TrendChart : public QCustomPlot {
    Q_OBJECT

public:
    explicit TrendChart(QWidget* parent = nullptr);

    struct Line {
        QString name;
        QString unit;
    };
    void setLines(const QList<Line>& lines);
    // The points of each line between from and to (milliseconds since the
    // epoch), already reduced to the chart's width; each value axis fits
    // what its lines show.
    void showPoints(const QList<QList<QPointF>>& points, qint64 from, qint64 to);

    // The pixel columns of the plot: more points than two per column add
    // nothing to see.
    int columns() const;

    // Not for drawing: the unbroken runs drawn for a line, for tests.
    int runCount(int line) const;
    QCPAxis* axisOf(int line) const;

Q_SIGNALS:
    // The person zoomed or moved the time axis (milliseconds since the epoch).
    void viewChanged(qint64 from, qint64 to);

private:
    struct Drawn {
        QCPGraph* graph = nullptr;
        int runs = 0;
    };
    QCPAxis* valueAxis(const QString& unit);
    void timeMoved(const QCPRange& range);
    void fitAxes(const QList<QList<QPointF>>& points);

    QHash<QString, QCPAxis*> m_axes; // by unit
    std::vector<Drawn> m_lines;
    bool m_showing = false; // the range is ours, not the person's
};

} // namespace kymo

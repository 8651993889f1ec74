#pragma once

#include <QChartView>
#include <QColor>
#include <QDateTimeAxis>
#include <QHash>
#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <QString>
#include <QValueAxis>
#include <vector>

namespace kymo {

// The chart of a trend: time along the bottom, one value axis per unit, a
// line per series. A series is drawn as one line per unbroken run of
// points, so a break (a point with NaN as y) shows as a gap.
class TrendChart : public QChartView {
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

    // Not for drawing: the runs drawn for a line, for tests.
    int runCount(int line) const;
    QValueAxis* axisOf(int line) const;
    QDateTimeAxis* timeAxis() const { return m_time; }

private:
    struct Drawn {
        QColor color;
        QValueAxis* axis = nullptr;
        std::vector<QLineSeries*> runs;
        int used = 0;
    };
    QLineSeries* run(Drawn& drawn, int index, const QString& name);
    void fitAxes(const QList<QList<QPointF>>& points);

    QDateTimeAxis* m_time;
    QHash<QString, QValueAxis*> m_axes; // by unit
    std::vector<Drawn> m_lines;
};

} // namespace kymo

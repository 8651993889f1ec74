#pragma once

#include <QList>
#include <QPointF>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace kymo {

// The samples of a trend: a row per notification, a value per series, NaN
// where a read failed. The newest rows (the visible window) are kept as they
// came; older ones are folded into buckets holding each series' minimum and
// maximum, and buckets older than the history are dropped, so memory stays
// bounded however long the meter runs. Times are milliseconds since the epoch.
class SampleStore {
public:
    SampleStore(int series, std::int64_t fullSpanMs, std::int64_t bucketMs, std::int64_t historyMs);

    int series() const { return m_series; }
    // A row; rows older than the newest are taken as they come (the clock may
    // be set back) but never reorder what is held.
    void append(std::int64_t time, const std::vector<double>& values);
    // A break in every series: nothing was read for a while.
    void appendGap(std::int64_t time);
    void setFullSpan(std::int64_t ms);
    std::int64_t fullSpan() const { return m_fullSpan; }
    void clear();

    // The points of a series between from and to, old buckets as their
    // minimum and maximum; a point with NaN as y marks a break.
    QList<QPointF> points(int series, std::int64_t from, std::int64_t to) const;
    // The same points reduced as decimate does, without a copy of them all.
    // Where a pixel column spans several buckets, the recent rows are read
    // as their buckets' minimum and maximum too: a day draws from 8,640
    // buckets instead of 172,800 rows, and still shows every extreme.
    QList<QPointF> reduced(int series, std::int64_t from, std::int64_t to, int columns) const;
    // A series' value in the last row at or before time; NaN in a break or
    // where no row is held.
    double valueAt(int series, std::int64_t time) const;
    // The rows still held as they came, between from and to.
    void forEachRow(std::int64_t from, std::int64_t to,
                    const std::function<void(std::int64_t, const std::vector<double>&)>& f) const;
    std::int64_t latestTime() const;
    std::int64_t earliestTime() const;
    bool empty() const { return m_times.empty() && m_buckets.empty(); }
    std::size_t rowCount() const { return m_times.size(); }
    std::size_t bucketCount() const { return m_buckets.size(); }

private:
    struct Bucket {
        std::int64_t start;
        std::vector<double> min;
        std::vector<double> max;
        std::vector<bool> gap;
    };

    void fold();
    void foldFront();
    void take(std::deque<Bucket>& buckets, std::int64_t time, std::size_t series, double v);
    template <typename Visit>
    void visitBuckets(const std::deque<Bucket>& buckets, std::size_t series, std::int64_t from,
                      std::int64_t to, Visit f) const;
    template <typename Visit>
    void visit(int series, std::int64_t from, std::int64_t to, Visit f) const;

    int m_series;
    std::int64_t m_fullSpan;
    std::int64_t m_bucketMs;
    std::int64_t m_historyMs;
    // The rows as they came, a column per series: a redraw reads one
    // series' values in a row, without a heap block per sample.
    std::deque<std::int64_t> m_times;
    std::vector<std::deque<double>> m_values;
    std::deque<Bucket> m_buckets;
    // The rows above in buckets as well, kept while their rows are.
    std::deque<Bucket> m_recent;
};

// Points in time order reduced to their minimum and maximum per pixel column
// between from and to, in the order they came (a line through them looks the
// same), and one break (NaN as y) after each column that had one.
class ColumnReducer {
public:
    ColumnReducer(double from, double to, int columns);
    void add(const QPointF& point);
    QList<QPointF> finish();

private:
    void emitColumn();

    double m_from;
    double m_width;
    int m_column = 0;
    bool m_any = false;
    bool m_gap = false;
    QPointF m_low, m_high;
    int m_seq = 0, m_lowSeq = 0, m_highSeq = 0;
    double m_lastX = 0, m_gapX = 0;
    QList<QPointF> m_out;
};

QList<QPointF> decimate(const QList<QPointF>& points, double from, double to, int columns);

} // namespace kymo

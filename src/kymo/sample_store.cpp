/*
 * Keeps trend samples in three tiers: rows as they came (m_times plus one deque per series),
 * m_recent buckets that mirror those rows, and m_buckets holding each series' minimum and maximum
 * for rows that left the full span. append stores a row and its recent bucket, then fold moves
 * rows older than the span into m_buckets and trims both bucket lists. visit yields old buckets,
 * then raw rows; reduced passes either the raw rows or only the buckets through ColumnReducer,
 * which keeps each pixel column's low and high in arrival order plus one break.
 */
#include "kymo/sample_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kymo {

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

} // namespace

// A negative series count becomes 0, and a bucket width below 1 ms becomes 1 ms, so the modulo in
// take never divides by zero.
SampleStore::SampleStore(int series, std::int64_t fullSpanMs, std::int64_t bucketMs,
                         std::int64_t historyMs)
    : m_series(std::max(series, 0)), m_fullSpan(fullSpanMs),
      m_bucketMs(std::max<std::int64_t>(bucketMs, 1)), m_historyMs(historyMs),
      m_values(static_cast<std::size_t>(m_series)) {}

void SampleStore::append(std::int64_t time, const std::vector<double>& values) {
    // A time earlier than the last row is stored as the last row's time: after 1000, a row at 900
    // goes in at 1000, which keeps m_times sorted for lower_bound.
    m_times.push_back(m_times.empty() ? time : std::max(time, m_times.back()));
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        // Missing values become NaN, so appendGap's empty vector makes a break in every series.
        m_values[i].push_back(i < values.size() ? values[i] : Nan);
        // The same value also goes into its recent bucket, keeping m_recent in step with the rows.
        take(m_recent, m_times.back(), i, m_values[i].back());
    }
    fold();
}

void SampleStore::appendGap(std::int64_t time) {
    append(time, {});
}

void SampleStore::setFullSpan(std::int64_t ms) {
    m_fullSpan = ms;
    fold();
}

void SampleStore::clear() {
    m_times.clear();
    for (auto& column : m_values)
        column.clear();
    m_buckets.clear();
    m_recent.clear();
}

// Rows that left the full span go into buckets; buckets past the history go.
void SampleStore::fold() {
    if (m_times.empty())
        return;
    const std::int64_t newest = m_times.back();
    // At least one row always stays; with a span of 600000 and newest row at 1000000, rows before
    // 400000 fold into buckets one at a time.
    while (m_times.size() > 1 && m_times.front() < newest - m_fullSpan)
        foldFront();
    // A recent bucket goes once it ends at or before the oldest row kept: with 10000 ms buckets
    // and oldest row at 25000, the bucket starting at 10000 goes and the one at 20000 stays.
    while (!m_recent.empty() && m_recent.front().start + m_bucketMs <= m_times.front())
        m_recent.pop_front();
    // A history bucket goes once its end falls before newest minus the history length.
    while (!m_buckets.empty() && m_buckets.front().start + m_bucketMs < newest - m_historyMs)
        m_buckets.pop_front();
}

void SampleStore::foldFront() {
    const std::int64_t time = m_times.front();
    m_times.pop_front();
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        take(m_buckets, time, i, m_values[i].front());
        m_values[i].pop_front();
    }
}

// Times come in order, so a row's bucket is the last one or a new one.
void SampleStore::take(std::deque<Bucket>& buckets, std::int64_t time, std::size_t series,
                       double v) {
    // Floors the time to a multiple of the bucket width, negatives included: time -3 with width 10
    // gives (-3 % 10 + 10) % 10 = 7, so the start is -10.
    const std::int64_t start = time - (((time % m_bucketMs) + m_bucketMs) % m_bucketMs);
    if (buckets.empty() || buckets.back().start != start) {
        const auto n = static_cast<std::size_t>(m_series);
        buckets.push_back(Bucket{start, std::vector<double>(n, Nan), std::vector<double>(n, Nan),
                                 std::vector<bool>(n, false)});
    }
    Bucket& bucket = buckets.back();
    // A NaN only flags the bucket's break; the minimum and maximum keep the real values.
    if (std::isnan(v)) {
        bucket.gap[series] = true;
        return;
    }
    bucket.min[series] = std::isnan(bucket.min[series]) ? v : std::min(bucket.min[series], v);
    bucket.max[series] = std::isnan(bucket.max[series]) ? v : std::max(bucket.max[series], v);
}

template <typename Visit>
void SampleStore::visitBuckets(const std::deque<Bucket>& buckets, std::size_t s, std::int64_t from,
                               std::int64_t to, Visit f) const {
    for (const Bucket& b : buckets) {
        // Only buckets overlapping from..to are used.
        if (b.start + m_bucketMs < from || b.start > to)
            continue;
        if (!std::isnan(b.min[s])) {
            // Two points per bucket: the minimum at its start, the maximum at its middle, e.g.
            // (20000, min) and (25000, max) for a 10000 ms bucket at 20000.
            f(QPointF(double(b.start), b.min[s]));
            f(QPointF(double(b.start + m_bucketMs / 2), b.max[s]));
        }
        // The break marker goes after the bucket's values, at its middle.
        if (b.gap[s])
            f(QPointF(double(b.start + m_bucketMs / 2), Nan));
    }
}

template <typename Visit>
void SampleStore::visit(int series, std::int64_t from, std::int64_t to, Visit f) const {
    if (series < 0 || series >= m_series)
        return;
    const auto s = static_cast<std::size_t>(series);
    visitBuckets(m_buckets, s, from, to, f);
    // The value columns run parallel to m_times, so the same offset finds the first value.
    auto time = std::lower_bound(m_times.begin(), m_times.end(), from);
    auto value = m_values[s].begin() + (time - m_times.begin());
    for (; time != m_times.end() && *time <= to; ++time, ++value)
        f(QPointF(double(*time), *value));
}

QList<QPointF> SampleStore::points(int series, std::int64_t from, std::int64_t to) const {
    QList<QPointF> out;
    visit(series, from, to, [&out](const QPointF& p) { out.append(p); });
    return out;
}

QList<QPointF> SampleStore::reduced(int series, std::int64_t from, std::int64_t to,
                                    int columns) const {
    // Without columns or with an empty range, every point comes back unreduced.
    if (columns <= 0 || to <= from)
        return points(series, from, to);
    ColumnReducer reducer(double(from), double(to), columns);
    const auto add = [&reducer](const QPointF& p) { reducer.add(p); };
    // Buckets are read instead of rows once a column spans at least four buckets: a day over 1000
    // columns is 86400 ms per column, at least 40000.
    if ((to - from) / columns >= 4 * m_bucketMs && series >= 0 && series < m_series) {
        visitBuckets(m_buckets, std::size_t(series), from, to, add);
        visitBuckets(m_recent, std::size_t(series), from, to, add);
    } else {
        visit(series, from, to, add);
    }
    return reducer.finish();
}

void SampleStore::forEachRow(
    std::int64_t from, std::int64_t to,
    const std::function<void(std::int64_t, const std::vector<double>&)>& f) const {
    const auto first = std::lower_bound(m_times.begin(), m_times.end(), from);
    std::vector<double> row(m_values.size());
    for (auto i = std::size_t(first - m_times.begin()); i < m_times.size() && m_times[i] <= to;
         ++i) {
        for (std::size_t s = 0; s < m_values.size(); ++s)
            row[s] = m_values[s][i];
        f(m_times[i], row);
    }
}

double SampleStore::valueAt(int series, std::int64_t time) const {
    if (series < 0 || series >= m_series)
        return Nan;
    // upper_bound finds the first row after time; the row before it is the last one at or before
    // time.
    const auto after = std::upper_bound(m_times.begin(), m_times.end(), time);
    if (after == m_times.begin())
        return Nan;
    return m_values[std::size_t(series)][std::size_t(after - m_times.begin()) - 1];
}

std::int64_t SampleStore::latestTime() const {
    if (!m_times.empty())
        return m_times.back();
    // With no raw rows, the newest bucket's start stands in; an empty store gives 0.
    return m_buckets.empty() ? 0 : m_buckets.back().start;
}

std::int64_t SampleStore::earliestTime() const {
    if (!m_buckets.empty())
        return m_buckets.front().start;
    return m_times.empty() ? 0 : m_times.front();
}

ColumnReducer::ColumnReducer(double from, double to, int columns)
    : m_from(from), m_width(columns > 0 && to > from ? (to - from) / columns : 0) {
    // A column gives at most three points: low, high and a break.
    m_out.reserve(3 * std::max(columns, 0));
}

void ColumnReducer::add(const QPointF& p) {
    // With from 0 and width 100, x = 250 falls in column 2.
    const int column = m_width > 0 ? int(std::floor((p.x() - m_from) / m_width)) : 0;
    // Entering another column flushes the previous one if it held a value or a break.
    if (column != m_column && (m_any || m_gap))
        emitColumn();
    m_column = column;
    const double y = p.y();
    if (std::isnan(y)) {
        m_gap = true;
        m_gapX = p.x();
        return;
    }
    m_lastX = p.x();
    // Sequence numbers record arrival order; strict comparisons keep the first of equal extremes.
    ++m_seq;
    if (!m_any || y < m_low.y()) {
        m_low = p;
        m_lowSeq = m_seq;
    }
    if (!m_any || y > m_high.y()) {
        m_high = p;
        m_highSeq = m_seq;
    }
    m_any = true;
}

void ColumnReducer::emitColumn() {
    if (m_any) {
        // Low and high go out in the order they came, and only once when both are the same point.
        const bool lowFirst = m_lowSeq <= m_highSeq;
        m_out.append(lowFirst ? m_low : m_high);
        if (m_lowSeq != m_highSeq)
            m_out.append(lowFirst ? m_high : m_low);
    }
    // The break goes after the column's points, in time order.
    if (m_gap)
        m_out.append(QPointF(m_any ? std::max(m_gapX, m_lastX) : m_gapX, Nan));
    m_any = false;
    m_gap = false;
}

QList<QPointF> ColumnReducer::finish() {
    if (m_any || m_gap)
        emitColumn();
    // The list is moved out, so the reducer is spent after this call.
    return std::move(m_out);
}

QList<QPointF> decimate(const QList<QPointF>& points, double from, double to, int columns) {
    // At most two points per column already costs no more than the reduction would, so they come
    // back as they are.
    if (columns <= 0 || to <= from || points.size() <= 2 * columns)
        return points;
    ColumnReducer reducer(from, to, columns);
    for (const QPointF& p : points)
        reducer.add(p);
    return reducer.finish();
}

} // namespace kymo

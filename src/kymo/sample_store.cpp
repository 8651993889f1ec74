#include "kymo/sample_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kymo {

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

} // namespace

SampleStore::SampleStore(int series, std::int64_t fullSpanMs, std::int64_t bucketMs,
                         std::int64_t historyMs)
    : m_series(std::max(series, 0)), m_fullSpan(fullSpanMs),
      m_bucketMs(std::max<std::int64_t>(bucketMs, 1)), m_historyMs(historyMs) {}

void SampleStore::append(std::int64_t time, const std::vector<double>& values) {
    Row row{time, values};
    row.values.resize(static_cast<std::size_t>(m_series), Nan);
    if (!m_rows.empty() && time < m_rows.back().time)
        row.time = m_rows.back().time;
    m_rows.push_back(std::move(row));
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
    m_rows.clear();
    m_buckets.clear();
}

// Rows that left the full span go into buckets; buckets past the history go.
void SampleStore::fold() {
    if (m_rows.empty())
        return;
    const std::int64_t newest = m_rows.back().time;
    while (m_rows.size() > 1 && m_rows.front().time < newest - m_fullSpan) {
        foldRow(m_rows.front());
        m_rows.pop_front();
    }
    while (!m_buckets.empty() && m_buckets.front().start + m_bucketMs < newest - m_historyMs)
        m_buckets.pop_front();
}

void SampleStore::foldRow(const Row& row) {
    const std::int64_t start = row.time - (((row.time % m_bucketMs) + m_bucketMs) % m_bucketMs);
    if (m_buckets.empty() || m_buckets.back().start != start) {
        const auto n = static_cast<std::size_t>(m_series);
        m_buckets.push_back(Bucket{start, std::vector<double>(n, Nan), std::vector<double>(n, Nan),
                                   std::vector<bool>(n, false)});
    }
    Bucket& bucket = m_buckets.back();
    for (std::size_t i = 0; i < row.values.size(); ++i) {
        const double v = row.values[i];
        if (std::isnan(v)) {
            bucket.gap[i] = true;
            continue;
        }
        bucket.min[i] = std::isnan(bucket.min[i]) ? v : std::min(bucket.min[i], v);
        bucket.max[i] = std::isnan(bucket.max[i]) ? v : std::max(bucket.max[i], v);
    }
}

template <typename Visit>
void SampleStore::visit(int series, std::int64_t from, std::int64_t to, Visit f) const {
    if (series < 0 || series >= m_series)
        return;
    const auto s = static_cast<std::size_t>(series);
    for (const Bucket& b : m_buckets) {
        if (b.start + m_bucketMs < from || b.start > to)
            continue;
        if (!std::isnan(b.min[s])) {
            f(QPointF(double(b.start), b.min[s]));
            f(QPointF(double(b.start + m_bucketMs / 2), b.max[s]));
        }
        if (b.gap[s])
            f(QPointF(double(b.start + m_bucketMs / 2), Nan));
    }
    auto first = std::lower_bound(m_rows.begin(), m_rows.end(), from,
                                  [](const Row& r, std::int64_t t) { return r.time < t; });
    for (auto it = first; it != m_rows.end() && it->time <= to; ++it)
        f(QPointF(double(it->time), it->values[s]));
}

QList<QPointF> SampleStore::points(int series, std::int64_t from, std::int64_t to) const {
    QList<QPointF> out;
    visit(series, from, to, [&out](const QPointF& p) { out.append(p); });
    return out;
}

QList<QPointF> SampleStore::reduced(int series, std::int64_t from, std::int64_t to,
                                    int columns) const {
    if (columns <= 0 || to <= from)
        return points(series, from, to);
    ColumnReducer reducer(double(from), double(to), columns);
    visit(series, from, to, [&reducer](const QPointF& p) { reducer.add(p); });
    return reducer.finish();
}

void SampleStore::forEachRow(
    std::int64_t from, std::int64_t to,
    const std::function<void(std::int64_t, const std::vector<double>&)>& f) const {
    auto first = std::lower_bound(m_rows.begin(), m_rows.end(), from,
                                  [](const Row& r, std::int64_t t) { return r.time < t; });
    for (auto it = first; it != m_rows.end() && it->time <= to; ++it)
        f(it->time, it->values);
}

std::int64_t SampleStore::latestTime() const {
    if (!m_rows.empty())
        return m_rows.back().time;
    return m_buckets.empty() ? 0 : m_buckets.back().start;
}

std::int64_t SampleStore::earliestTime() const {
    if (!m_buckets.empty())
        return m_buckets.front().start;
    return m_rows.empty() ? 0 : m_rows.front().time;
}

ColumnReducer::ColumnReducer(double from, double to, int columns)
    : m_from(from), m_width(columns > 0 && to > from ? (to - from) / columns : 0) {
    m_out.reserve(3 * std::max(columns, 0));
}

void ColumnReducer::add(const QPointF& p) {
    const int column = m_width > 0 ? int(std::floor((p.x() - m_from) / m_width)) : 0;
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
    return std::move(m_out);
}

QList<QPointF> decimate(const QList<QPointF>& points, double from, double to, int columns) {
    if (columns <= 0 || to <= from || points.size() <= 2 * columns)
        return points;
    ColumnReducer reducer(from, to, columns);
    for (const QPointF& p : points)
        reducer.add(p);
    return reducer.finish();
}

} // namespace kymo

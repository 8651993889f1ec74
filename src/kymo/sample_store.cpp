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

QList<QPointF> SampleStore::points(int series, std::int64_t from, std::int64_t to) const {
    QList<QPointF> out;
    if (series < 0 || series >= m_series)
        return out;
    const auto s = static_cast<std::size_t>(series);
    for (const Bucket& b : m_buckets) {
        if (b.start + m_bucketMs < from || b.start > to)
            continue;
        if (!std::isnan(b.min[s])) {
            out.append(QPointF(double(b.start), b.min[s]));
            out.append(QPointF(double(b.start + m_bucketMs / 2), b.max[s]));
        }
        if (b.gap[s])
            out.append(QPointF(double(b.start + m_bucketMs / 2), Nan));
    }
    auto first = std::lower_bound(m_rows.begin(), m_rows.end(), from,
                                  [](const Row& r, std::int64_t t) { return r.time < t; });
    for (auto it = first; it != m_rows.end() && it->time <= to; ++it)
        out.append(QPointF(double(it->time), it->values[s]));
    return out;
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

namespace {

// What one pixel column keeps, in the order the points came.
struct Column {
    int count = 0;
    int last = -1, low = -1, high = -1;
    int gap = -1; // the last break
};

void emitColumn(const QList<QPointF>& points, const Column& c, QList<QPointF>& out) {
    std::vector<int> keep{c.low, c.high};
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    for (int i : keep)
        if (i >= 0)
            out.append(points[i]);
    // The break goes after the column's points, in time order.
    if (c.gap >= 0)
        out.append(
            QPointF(std::max(points[c.gap].x(), c.last >= 0 ? points[c.last].x() : 0.0), Nan));
}

} // namespace

QList<QPointF> decimate(const QList<QPointF>& points, double from, double to, int columns) {
    if (columns <= 0 || to <= from || points.size() <= 2 * columns)
        return points;
    QList<QPointF> out;
    out.reserve(3 * columns);
    const double width = (to - from) / columns;
    Column c;
    int current = std::numeric_limits<int>::min();
    for (int i = 0; i < points.size(); ++i) {
        const int column = int(std::floor((points[i].x() - from) / width));
        if (column != current && (c.count > 0 || c.gap >= 0)) {
            emitColumn(points, c, out);
            c = Column{};
        }
        current = column;
        const double y = points[i].y();
        if (std::isnan(y)) {
            c.gap = i;
            continue;
        }
        c.last = i;
        if (c.low < 0 || y < points[c.low].y())
            c.low = i;
        if (c.high < 0 || y > points[c.high].y())
            c.high = i;
        ++c.count;
    }
    if (c.count > 0 || c.gap >= 0)
        emitColumn(points, c, out);
    return out;
}

} // namespace kymo

/*
 * Splits a set file's marked bytes into the runs an upload writes, and names run addresses in
 * messages. A run covers consecutive marked bytes, at most 16 of them, and never crosses a 16-byte
 * page boundary. describeAddresses joins adjacent runs back into ranges before naming them.
 */
#include "setfile/upload_runs.h"

#include "pontis/set_file/set_file_parser.h"

#include <QStringList>
#include <algorithm>

namespace orvo {

namespace {

constexpr qsizetype PageSize = 16;
constexpr qsizetype MaxRun = 16;
constexpr int RangesNamed = 8;
constexpr char Marked = '\xFF';

QString hex4(qint64 address) {
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

struct Range {
    qint64 first = 0;
    qint64 last = 0;
};

// Only the first count runs are joined, and runs whose addresses continue merge. A 16-byte run at
// 0x10 and a 4-byte run at 0x20 become the range 0010-0023.
std::vector<Range> joined(const std::vector<UploadRun>& runs, std::size_t count) {
    std::vector<Range> ranges;
    for (std::size_t i = 0; i < std::min(count, runs.size()); ++i) {
        const qint64 first = runs[i].address, last = first + runs[i].bytes.size() - 1;
        if (!ranges.empty() && ranges.back().last + 1 == first)
            ranges.back().last = last;
        else
            ranges.push_back({first, last});
    }
    return ranges;
}

} // namespace

std::vector<UploadRun> uploadRuns(const QByteArray& data, const QByteArray& mask) {
    // n is limited by the shorter of data and mask and by MaxSize. marked is false from n on, so
    // the last run always closes.
    const qsizetype n = std::min({data.size(), mask.size(), qsizetype(SetFileParser::MaxSize)});
    const auto marked = [&](qsizetype i) { return i < n && mask[i] == Marked; };
    std::vector<UploadRun> runs;
    bool open = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (!marked(i))
            continue;
        if (!open)
            runs.push_back({static_cast<qint32>(i), {}});
        open = true;
        runs.back().bytes += data[i];
        // A run closes when the next byte is unmarked, when it holds 16 bytes, or when the next
        // byte begins a page. Marked bytes 0x0E to 0x12 give the runs 0x0E-0x0F and 0x10-0x12.
        if (!marked(i + 1) || runs.back().bytes.size() == MaxRun || (i + 1) % PageSize == 0)
            open = false;
    }
    return runs;
}

QString describeAddresses(const std::vector<UploadRun>& runs, std::size_t count) {
    const std::vector<Range> ranges = joined(runs, count);
    QStringList named;
    for (std::size_t i = 0; i < ranges.size() && named.size() < RangesNamed; ++i)
        named << (ranges[i].first == ranges[i].last
                      ? hex4(ranges[i].first)
                      : hex4(ranges[i].first) + QLatin1Char('-') + hex4(ranges[i].last));
    QString text = named.join(QStringLiteral(", "));
    // At most eight ranges are named and the rest are counted: 11 ranges give eight names and "
    // and 3 more ranges".
    if (ranges.size() > std::size_t(RangesNamed))
        text += QStringLiteral(" and %1 more ranges").arg(ranges.size() - RangesNamed);
    return text;
}

} // namespace orvo

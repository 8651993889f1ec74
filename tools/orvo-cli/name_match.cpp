#include "name_match.h"

#include <algorithm>
#include <vector>

namespace orvo::cli {

namespace {

qsizetype editDistance(const QString& a, const QString& b) {
    std::vector<qsizetype> row(std::size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[std::size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[std::size_t(j)];
            const qsizetype cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[std::size_t(j)] =
                std::min({above + 1, row[std::size_t(j - 1)] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row[std::size_t(b.size())];
}

} // namespace

QString matchName(const QString& name, const QStringList& names) {
    for (const QString& candidate : names)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    return {};
}

QString nearestName(const QString& name, const QStringList& names) {
    QString best;
    qsizetype bestDistance = 0;
    const QString lower = name.toLower();
    for (const QString& candidate : names) {
        const qsizetype d = editDistance(lower, candidate.toLower());
        if (best.isEmpty() || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    // Farther than half the name is a guess, not a typing slip.
    if (best.isEmpty() || bestDistance > std::max<qsizetype>(2, name.size() / 2))
        return {};
    return best;
}

} // namespace orvo::cli

/*
 * Resolves a name typed on the command line to one of a list of shown names, and words the refusal
 * when it can't. matchName tries an exact shown name, then an exact alias, then a prefix, each
 * without regard to case, and returns several alias or prefix fits as candidates. unmatchedText
 * turns a failed NameMatch into the line a person sees, asking nearestName for a suggestion;
 * nearestName ranks names by editDistance.
 */
#include "name_match.h"

#include <algorithm>
#include <vector>

namespace orvo::cli {

namespace {

// Edit distance kept in a single row: before row[j] is overwritten, diagonal holds the previous
// row's value at j-1. Example: "cat" against "cut" gives 1, one substitution.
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

// The shown names of the things one of whose names passes fits.
template <typename Test> QStringList thingsWhere(const QList<Nameable>& things, Test fits) {
    QStringList shown;
    for (const Nameable& thing : things)
        if (fits(thing.shown) || std::any_of(thing.aliases.cbegin(), thing.aliases.cend(), fits))
            shown << thing.shown;
    return shown;
}

} // namespace

NameMatch matchName(const QString& name, const QList<Nameable>& things) {
    // An empty name fits nothing, rather than being the start of every name.
    if (name.isEmpty())
        return {};
    for (const Nameable& thing : things)
        if (thing.shown.compare(name, Qt::CaseInsensitive) == 0)
            return {thing.shown, {}};
    // Several things sharing an alias come back as candidates, not as a match.
    QStringList fits = thingsWhere(
        things, [&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    if (fits.isEmpty())
        fits = thingsWhere(
            things, [&name](const QString& n) { return n.startsWith(name, Qt::CaseInsensitive); });
    if (fits.size() == 1)
        return {fits.front(), {}};
    return {{}, fits};
}

NameMatch matchName(const QString& name, const QStringList& shownNames) {
    QList<Nameable> things;
    for (const QString& shown : shownNames)
        things.append({shown, {}});
    return matchName(name, things);
}

QString nearestName(const QString& name, const QStringList& names) {
    QString best;
    qsizetype bestDistance = 0;
    const QString lower = name.toLower();
    for (const QString& candidate : names) {
        const qsizetype d = editDistance(lower, candidate.toLower());
        // On a tie the earlier candidate stays.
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

QString unmatchedText(const QString& what, const QString& name, const NameMatch& match,
                      const QStringList& shownNames) {
    // Several candidates mean the name was the start of too many; otherwise it is unknown, with a
    // suggestion when one is close enough: "volr" against "volt" is one edit, within the limit of
    // 2 for a four-letter name.
    if (match.candidates.size() > 1)
        return QStringLiteral("Ambiguous %1 \"%2\": %3")
            .arg(what, name, match.candidates.join(QStringLiteral(", ")));
    const QString near = nearestName(name, shownNames);
    return QStringLiteral("Unknown %1 \"%2\"%3")
        .arg(what, name,
             near.isEmpty() ? QString() : QStringLiteral("; did you mean \"%1\"?").arg(near));
}

} // namespace orvo::cli

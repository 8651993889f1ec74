#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvo::cli {

// Something a person names on the command line: the name it is shown by,
// then the other names it answers to (a variable's memory-map name).
struct Nameable {
    QString shown;
    QStringList aliases;
};

struct NameMatch {
    QString found;          // the shown name meant; empty when none or several fit
    QStringList candidates; // the shown names a prefix fits, when several do
};

// Finds what name means, without regard to case: a whole name first (a
// shown name before an alias), else the one thing the name is the start of.
NameMatch matchName(const QString& name, const QList<Nameable>& things);
NameMatch matchName(const QString& name, const QStringList& shownNames);

// The name in names with the fewest single-letter edits from name (case not
// counted), for "did you mean"; empty when none is close.
QString nearestName(const QString& name, const QStringList& names);

// The one-line refusal of a name that matched nothing, or several things:
// 'Unknown name "x"; did you mean "y"?', 'Ambiguous name "x": a, b'.
QString unmatchedText(const QString& what, const QString& name, const NameMatch& match,
                      const QStringList& shownNames);

} // namespace orvo::cli

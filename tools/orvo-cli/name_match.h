#pragma once

#include <QString>
#include <QStringList>

namespace orvo::cli {

// The name in names equal to name without regard to case; empty when none.
QString matchName(const QString& name, const QStringList& names);

// The name in names with the fewest single-letter edits from name (case not
// counted), for "did you mean"; empty when none is close.
QString nearestName(const QString& name, const QStringList& names);

} // namespace orvo::cli

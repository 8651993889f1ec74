#pragma once

#include "cli_failure.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace orvo::cli {

// What one call did on one meter, for the per-meter lines, the summary, the
// JSON row and the production record. The command fills in the set file and
// the bytes it verified; the run around it the rest.
struct MeterRun {
    QString link;
    QString serial;  // as hex, once the meter is identified
    QString type;    // "type number/memory map", once identified
    QString setFile; // the set file read or written
    qint64 verifiedBytes = 0;
    int status = Done;
    QString reason;       // why it failed
    QJsonObject document; // the command's own JSON document
    QDateTime started;    // UTC
    qint64 elapsedMs = 0;
};

} // namespace orvo::cli

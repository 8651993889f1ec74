#pragma once

#include "meter_run.h"

#include <QString>
#include <QStringList>

namespace orvo::cli {

// The line's record: per meter and call one row (time, station, link, serial
// number, type, command, set file and its SHA-256, result, bytes verified,
// time taken, why it failed), CSV when the file's name ends in .csv, else
// JSON lines. Rows are appended under a lock file, so that several calls, and
// the threads of one, may share the file; each row is one write, whole or
// absent, and a row a crash cut short is left as it is, the next row starting
// on a line of its own.
class ProductionRecord {
public:
    explicit ProductionRecord(QString path);

    const QString& path() const { return m_path; }
    bool csv() const;
    // Whether rows can be appended (a CSV file under other columns cannot);
    // false with *why. Checked before any meter is touched.
    bool check(QString* why) const;
    bool append(const MeterRun& run, const QString& command, QString* why) const;

    static QStringList columns();
    // The word for a status: "done", "failed", ...; diff's own words.
    static QString resultWord(int status, bool diff);

private:
    bool write(const QStringList& fields, QString* why, bool checkOnly) const;

    QString m_path;
};

} // namespace orvo::cli

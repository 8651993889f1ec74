#pragma once

#include "values/csv_file.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace kymo {

// A CSV file of trend samples: a header naming each column with its unit,
// then a row per sample (local time in ISO 8601 with its offset, then a
// value per column, empty where the read failed). Each row is flushed to the
// file at once, so a crash loses at most the row being written. A recording
// never replaces a file.
class Recording {
public:
    Recording() = default;
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Creates the file; false (with error()) when it cannot be written.
    bool open(const QString& path, const QStringList& columns);
    // False when the row could not be written; the recording then ends.
    bool write(const QDateTime& time, const std::vector<double>& values);
    void close();

    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.path(); }
    qint64 rows() const { return m_file.rows(); }
    QString error() const { return m_file.error(); }

    // The file name for a meter and a start time: "<serial>_<yyyyMMdd-HHmmss>.csv",
    // the serial stripped of what a file name cannot hold.
    static QString fileName(const QString& serial, const QDateTime& start);
    // One CSV line; a field with a comma, quote or line break is quoted.
    static QByteArray line(const QStringList& fields);
    static QString timeText(const QDateTime& time);
    static QString valueText(double value);

private:
    orvo::values::CsvFile m_file;
};

} // namespace kymo

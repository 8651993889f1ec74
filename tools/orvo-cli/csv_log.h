#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace orvo::cli {

// A CSV file written row by row; each row reaches the file before the next
// is read, so a run that is stopped or fails leaves whole rows. No path: no
// file, and rows go nowhere.
class CsvLog {
public:
    // Raises a bad-input failure when the file cannot be written.
    explicit CsvLog(const QString& path);
    // A write that fails ends the run (status 1).
    void row(const QStringList& fields);

private:
    QFile m_file;
    bool m_open = false;
};

} // namespace orvo::cli

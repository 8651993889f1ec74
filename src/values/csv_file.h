#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace orvo::values {

// A CSV file written row by row, for the trend's recordings and orvo-cli's
// watch alike: a header line, then one line per row; a field with a comma,
// quote or line break is quoted, and every line ends with CR LF. Each line is
// flushed at once, so a run that is stopped or fails leaves whole rows.
class CsvFile {
public:
    enum class Mode {
        New,     // refused when the file exists
        Replace, // an existing file is emptied
        // Rows go after an existing file's rows, under its header, which must
        // be this one; a file without rows gets the header first.
        Append,
        // Lines of another format (JSON lines) after an existing file's
        // bytes, each on a line of its own; no header.
        AppendLines,
    };

    CsvFile() = default;
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    // Opens the file and writes the header unless appending under it; false
    // (with error()) when that fails, the file then left as it was found
    // unless it was to be emptied.
    bool open(const QString& path, const QStringList& header, Mode mode);
    // The same on standard output.
    bool openStandardOutput(const QStringList& header);
    // False when the row could not be written; the file is then closed.
    bool row(const QStringList& fields);
    // One line as it is (AppendLines), its line end added; written whole.
    bool textLine(const QByteArray& text);
    void close();

    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_path; }
    qint64 rows() const { return m_rows; }
    QString error() const { return m_error; }

    // One CSV line with its line end.
    static QByteArray line(const QStringList& fields);

private:
    bool appendUnder(const QByteArray& header);
    bool endLastLine();
    bool put(const QByteArray& bytes);
    bool failed(const QString& why);

    QFile m_file;
    QString m_path;
    qint64 m_rows = 0;
    QString m_error;
};

} // namespace orvo::values

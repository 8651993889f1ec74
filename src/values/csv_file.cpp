/*
 * Writes CSV rows through one QFile. open chooses the open mode from Mode, then ends an unfinished
 * last line, checks the existing header, or writes a new header. Every write goes through put,
 * which flushes at once. Every failure goes through failed, which keeps the reason and closes the
 * file, so row and textLine return false from then on; rows counts the lines after the header.
 */
#include "values/csv_file.h"

#include <cstdio>

namespace orvo::values {

namespace {

// A header longer than this is no header of ours.
constexpr qint64 MaxHeaderBytes = 64 * 1024;

QByteArray withoutLineEnd(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

QByteArray CsvFile::line(const QStringList& fields) {
    QStringList quoted;
    for (QString f : fields) {
        // A field with a comma, quote or line break is quoted and its quotes are doubled: a"b,c
        // becomes "a""b,c".
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) ||
            f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'))) {
            f.replace(QLatin1String("\""), QLatin1String("\"\""));
            f = QLatin1Char('"') + f + QLatin1Char('"');
        }
        quoted << f;
    }
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

bool CsvFile::open(const QString& path, const QStringList& header, Mode mode) {
    close();
    m_rows = 0;
    m_error.clear();
    m_path = path;
    m_file.setFileName(path);
    // NewOnly makes opening an existing file fail, while ReadWrite keeps the existing bytes in
    // both append modes so the header can be read from the start.
    const QIODevice::OpenMode how = mode == Mode::New ? QIODevice::WriteOnly | QIODevice::NewOnly
                                    : mode == Mode::Replace
                                        ? QIODevice::WriteOnly | QIODevice::Truncate
                                        : QIODevice::ReadWrite;
    if (!m_file.open(how))
        return failed(m_file.errorString());
    if (mode == Mode::AppendLines)
        return m_file.size() == 0 || endLastLine();
    const QByteArray first = line(header);
    if (mode == Mode::Append && m_file.size() > 0)
        return appendUnder(first);
    return put(first);
}

bool CsvFile::openStandardOutput(const QStringList& header) {
    close();
    m_rows = 0;
    m_error.clear();
    m_path = QStringLiteral("-");
    if (!m_file.open(stdout, QIODevice::WriteOnly))
        return failed(m_file.errorString());
    return put(line(header));
}

bool CsvFile::appendUnder(const QByteArray& header) {
    const QByteArray existing = m_file.readLine(MaxHeaderBytes);
    // Line ends are ignored in the comparison, so a header ended by LF alone still matches.
    if (withoutLineEnd(existing) != withoutLineEnd(header)) {
        m_file.close();
        return failed(QStringLiteral("it holds other columns (%1)")
                          .arg(QString::fromUtf8(withoutLineEnd(existing).left(200))));
    }
    return endLastLine();
}

// A row cut short by a crash is ended, so that the next row starts a line of
// its own.
bool CsvFile::endLastLine() {
    char last = '\n';
    // This is only called on a file with at least one byte, so seeking to its last byte is valid;
    // the final seek puts the next write at the end.
    if (!m_file.seek(m_file.size() - 1) || !m_file.getChar(&last) || !m_file.seek(m_file.size()))
        return failed(m_file.errorString());
    return last == '\n' || put("\r\n");
}

bool CsvFile::row(const QStringList& fields) {
    if (!isOpen() || !put(line(fields)))
        return false;
    ++m_rows;
    return true;
}

bool CsvFile::textLine(const QByteArray& text) {
    // Only LF is added here, not the CR LF that CSV rows get.
    if (!isOpen() || !put(text + '\n'))
        return false;
    ++m_rows;
    return true;
}

bool CsvFile::put(const QByteArray& bytes) {
    if (m_file.write(bytes) == bytes.size() && m_file.flush())
        return true;
    return failed(m_file.errorString());
}

bool CsvFile::failed(const QString& why) {
    m_error = why;
    close();
    return false;
}

void CsvFile::close() {
    if (m_file.isOpen())
        m_file.close();
}

} // namespace orvo::values

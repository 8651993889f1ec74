/*
 * Writes CSV rows to a file that is opened and truncated when the log is built. Each field is
 * quoted only as far as csvField needs, and every row is flushed at once. A failed open or a
 * failed flush ends the run through fail, with the file's error text.
 */
#include "csv_log.h"

#include "cli_failure.h"

namespace orvo::cli {

namespace {

// A field is quoted only when it holds a comma, a double quote or a newline. Inside the quotes
// each quote is doubled, so a"b,c is written as "a""b,c".
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

CsvLog::CsvLog(const QString& path) : m_file(path) {
    if (path.isEmpty())
        return;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        fail(BadInput, QStringLiteral("Couldn't write %1: %2").arg(path, m_file.errorString()));
    // Set only after the open succeeded, so a log without a path leaves row() returning at once.
    m_open = true;
}

void CsvLog::row(const QStringList& fields) {
    if (!m_open)
        return;
    QStringList quoted;
    for (const QString& f : fields)
        quoted << csvField(f);
    m_file.write((quoted.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
    // Each row reaches the file at once: a stopped run leaves it complete.
    if (!m_file.flush())
        fail(MeterFailure,
             QStringLiteral("Couldn't write %1: %2").arg(m_file.fileName(), m_file.errorString()));
}

} // namespace orvo::cli

#include "platform/main_log.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace orvo {

MainLog::~MainLog() {
    close();
}

bool MainLog::open(const QString& path) {
    close();
    rotate(path);
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QString MainLog::keptPath(const QString& path, int run) {
    return path + QLatin1Char('.') + QString::number(run);
}

// Only logs move: whatever else stands at path is left for open to fail on.
void MainLog::rotate(const QString& path) {
    if (!QFileInfo(path).isFile())
        return;
    QFile::remove(keptPath(path, KeptRuns));
    for (int run = KeptRuns - 1; run >= 1; --run)
        if (QFile::exists(keptPath(path, run)))
            QFile::rename(keptPath(path, run), keptPath(path, run + 1));
    QFile::rename(path, keptPath(path, 1));
}

namespace {

// The locale's long time format without its time-zone letters ("t" to
// "tttt", outside quoted text) and the blanks they leave behind.
QString timeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.simplified();
}

} // namespace

QString MainLog::stamp(const QDateTime& when, const QLocale& locale) {
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormatWithoutZone(locale));
}

QString MainLog::entry(const QString& message) {
    return stamp(QDateTime::currentDateTime(), QLocale::system()) + QLatin1Char('\t') + message +
           QStringLiteral("\r\n");
}

void MainLog::append(const QString& message) {
    if (!m_file.isOpen())
        return;
    m_file.write(entry(message).toUtf8());
    m_file.flush();
}

void MainLog::close() {
    if (m_file.isOpen())
        m_file.close();
}

} // namespace orvo

#include "platform/main_log.h"

#include <QDateTime>
#include <QLocale>

namespace orvo {

MainLog::~MainLog() {
    close();
}

bool MainLog::open(const QString& path) {
    close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QString MainLog::entry(const QString& message) {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          locale.toString(now.time(), QLocale::LongFormat);
    return stamp + QLatin1Char('\t') + message + QStringLiteral("\r\n");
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

#pragma once

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QString>

namespace orvo {

// The program's log of one run: emptied when opened, one entry per line as
// local date and time, TAB, message, CR LF. Written through at once so that a
// crash loses nothing.
class MainLog {
public:
    MainLog() = default;
    ~MainLog();
    MainLog(const MainLog&) = delete;
    MainLog& operator=(const MainLog&) = delete;

    bool open(const QString& path);
    bool isOpen() const { return m_file.isOpen(); }
    void append(const QString& message);
    void close();
    QString path() const { return m_file.fileName(); }
    QString errorString() const { return m_file.errorString(); }

    static QString entry(const QString& message);
    // The short date, a blank and the long time, without a time-zone name.
    static QString stamp(const QDateTime& when, const QLocale& locale);

private:
    QFile m_file;
};

} // namespace orvo

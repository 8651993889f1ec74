#pragma once

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QString>

namespace orvo {

// The program's log of one run: a new, empty file when opened, one entry per
// line as local date and time, TAB, message, CR LF. Written through at once
// so that a crash loses nothing. The logs of the runs before stay beside it,
// the last first: path.1 to path.5.
class MainLog {
public:
    static constexpr int KeptRuns = 5;

    MainLog() = default;
    ~MainLog();
    MainLog(const MainLog&) = delete;
    MainLog& operator=(const MainLog&) = delete;

    // Moves the earlier logs one place on (path.5 goes), path to path.1, and
    // opens path empty. A log that cannot be moved is emptied instead: the
    // run still gets its log.
    bool open(const QString& path);
    bool isOpen() const { return m_file.isOpen(); }
    void append(const QString& message);
    void close();
    QString path() const { return m_file.fileName(); }
    QString errorString() const { return m_file.errorString(); }

    static QString entry(const QString& message);
    // The short date, a blank and the long time, without a time-zone name.
    static QString stamp(const QDateTime& when, const QLocale& locale);

    // "main.log.3": the log of the third run before.
    static QString keptPath(const QString& path, int run);

private:
    static void rotate(const QString& path);

    QFile m_file;
};

} // namespace orvo

#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace orvo::test {

// The whole file, or nothing when it cannot be read.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the whole file, making its folder first; true when every byte landed.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Copies the files under from whose path relative to it keep accepts to the
// same places under to; false when one could not be copied.
inline bool copyFiles(const QString& from, const QString& to,
                      const std::function<bool(const QString& relative)>& keep) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(from).relativeFilePath(path);
        if (!keep(rel))
            continue;
        QDir(to).mkpath(QFileInfo(rel).path());
        if (!QFile::copy(path, to + "/" + rel))
            return false;
    }
    return true;
}

// The messages of the main log in a data folder, without their time stamps;
// an empty line is "".
inline QStringList mainLogMessages(const QString& dataFolder) {
    QStringList lines = QString::fromUtf8(readFile(dataFolder + "/ORVO/main.log")).split("\r\n");
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    for (QString& line : lines)
        line = line.mid(line.indexOf('\t') + 1);
    return lines;
}

// A command-line program run to its end: its exit code (-1 when it crashed
// or did not end in time) and what it printed.
struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ProgramRun
runProgram(const QString& program, const QStringList& args, int timeoutMs = 60000,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, args);
    const bool ended = p.waitForFinished(timeoutMs);
    const bool normal = ended && p.exitStatus() == QProcess::NormalExit;
    return {normal ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

} // namespace orvo::test

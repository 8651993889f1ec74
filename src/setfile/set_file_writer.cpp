#include "setfile/set_file_writer.h"

#include "platform/error.h"
#include "pontis/set_file/pontis_set_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

const QString BakSuffix = QStringLiteral(".bak");

bool failed(QString* failure, const QString& why) {
    if (failure)
        *failure = why;
    return false;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

constexpr int StagingTag = 6; // random characters in a staging file's name
const QString StagingSuffix = QStringLiteral(".part");

// "path.Ab3xZ9.part": beside the target, so that the rename stays in one
// file system.
QString stagingName(const QString& path) {
    static const char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < StagingTag; ++i)
        tag += QLatin1Char(Chars[QRandomGenerator::system()->bounded(int(sizeof Chars) - 1)]);
    return path + QLatin1Char('.') + tag + StagingSuffix;
}

// Staging files of this target left by a run that crashed before it could
// remove its own: they are never completed.
void removeLeftStaging(const QString& path) {
    const QFileInfo target(path);
    const QString prefix = target.fileName() + QLatin1Char('.');
    const QDir folder = target.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.size() == prefix.size() + StagingTag + StagingSuffix.size() &&
            name.startsWith(prefix) && name.endsWith(StagingSuffix))
            QFile::remove(folder.filePath(name));
}

// A new file gets the permissions the user's umask gives any new file; a
// file that replaces another keeps that one's.
int createStaging(const QString& path, QString* name) {
    struct stat existing {};
    const bool replaces = ::stat(QFile::encodeName(path).constData(), &existing) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = stagingName(path);
        const int fd = ::open(QFile::encodeName(*name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd >= 0 && replaces)
            ::fchmod(fd, existing.st_mode & 07777);
        return fd;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray& text) {
    qint64 done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, std::size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The staging file with the whole text, flushed to disk; empty on failure.
QString writeStaging(const QString& path, const QByteArray& text, QString* failure) {
    QString name;
    const int fd = createStaging(path, &name);
    if (fd < 0) {
        failed(failure,
               QStringLiteral("Couldn't create a file next to %1: %2").arg(path, systemError()));
        return {};
    }
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const QString why = systemError();
    ::close(fd);
    if (!written) {
        QFile::remove(name);
        failed(failure, QStringLiteral("Couldn't write %1: %2").arg(path, why));
        return {};
    }
    return name;
}

bool convert(const QString& staging, QString* failure) {
    try {
        PontisSetFile().ConvertSetFile(staging);
    } catch (const Error& e) {
        return failed(failure, e.description());
    }
    if (!QFile::remove(staging + BakSuffix))
        return failed(failure, QStringLiteral("Couldn't delete %1").arg(staging + BakSuffix));
    return true;
}

// The rename is what makes the file appear; syncing the folder makes it last.
bool moveIntoPlace(const QString& staging, const QString& path, QString* failure) {
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(path).constData()) !=
        0)
        return failed(failure, QStringLiteral("Couldn't replace %1: %2").arg(path, systemError()));
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace

bool writeSetFile(const QString& path, const QByteArray& text, QString* failure) {
    removeLeftStaging(path);
    const QString staging = writeStaging(path, text, failure);
    if (staging.isEmpty())
        return false;
    if (convert(staging, failure) && moveIntoPlace(staging, path, failure))
        return true;
    QFile::remove(staging);
    QFile::remove(staging + BakSuffix);
    return false;
}

} // namespace orvo

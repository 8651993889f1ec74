#include "setfile/set_file_writer.h"

#include "platform/error.h"
#include "pontis/pontis_set_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// The temporary file with the whole text, flushed to disk; empty on failure.
QString writeStaging(const QString& path, const QByteArray& text, QString* failure) {
    QTemporaryFile file(path + QStringLiteral(".XXXXXX.part"));
    file.setAutoRemove(false);
    if (!file.open()) {
        failed(
            failure,
            QStringLiteral("Couldn't create a file next to %1: %2").arg(path, file.errorString()));
        return {};
    }
    const bool written =
        file.write(text) == text.size() && file.flush() && ::fsync(file.handle()) == 0;
    const QString why = file.errorString();
    file.close();
    // Permissions as an ordinary new file, not the temporary file's private ones.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!written) {
        QFile::remove(file.fileName());
        failed(failure, QStringLiteral("Couldn't write %1: %2").arg(path, why));
        return {};
    }
    return file.fileName();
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

#include "platform/bounded_file.h"

#include "platform/file_limits.h"

#include <QFile>
#include <QFileInfo>

namespace orvo::platform {

namespace {

constexpr qint64 StepBytes = 64 * 1024;

// error: "<path> <what>"; reason: "it <what>" or the platform's own words.
BoundedFile failed(BoundedFile::Status status, const QString& path, const QString& what,
                   const QString& why = QString()) {
    BoundedFile file;
    file.status = status;
    file.error =
        path + QLatin1Char(' ') + what + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    file.reason = why.isEmpty() ? QStringLiteral("it ") + what : why;
    return file;
}

BoundedFile tooLarge(const QString& path, qint64 maxBytes) {
    return failed(BoundedFile::TooLarge, path,
                  QStringLiteral("is larger than %1").arg(sizeText(maxBytes)));
}

} // namespace

QString sizeText(qint64 bytes) {
    if (bytes >= filelimit::MiB && bytes % filelimit::MiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / filelimit::MiB);
    if (bytes >= filelimit::KiB && bytes % filelimit::KiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / filelimit::KiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

BoundedFile readBoundedFile(const QString& path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (!info.exists())
        return failed(BoundedFile::Missing, path, QStringLiteral("does not exist"));
    if (!info.isFile())
        return failed(BoundedFile::NotAFile, path, QStringLiteral("is not a file"));
    if (info.size() > maxBytes)
        return tooLarge(path, maxBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(BoundedFile::CannotOpen, path, QStringLiteral("cannot be opened"),
                      file.errorString());
    BoundedFile result;
    // The size seen above may change, or be 0 for a file the system makes up
    // as it is read: read in steps until the end, one byte past the bound at
    // most.
    while (result.bytes.size() <= maxBytes) {
        const QByteArray step = file.read(qMin(StepBytes, maxBytes + 1 - result.bytes.size()));
        if (file.error() != QFileDevice::NoError)
            return failed(BoundedFile::CannotRead, path, QStringLiteral("cannot be read"),
                          file.errorString());
        if (step.isEmpty())
            break;
        result.bytes += step;
    }
    if (result.bytes.size() > maxBytes)
        return tooLarge(path, maxBytes);
    result.status = BoundedFile::Read;
    return result;
}

} // namespace orvo::platform

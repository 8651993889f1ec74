#include "platform/bounded_file.h"

#include "platform/file_limits.h"

#include <QFile>
#include <QFileInfo>

namespace orvo::platform {

namespace {

constexpr qint64 StepBytes = 64 * 1024;

BoundedFile failed(BoundedFile::Status status, const QString& error) {
    BoundedFile file;
    file.status = status;
    file.error = error;
    return file;
}

BoundedFile tooLarge(const QString& path, qint64 maxBytes) {
    return failed(BoundedFile::TooLarge,
                  QStringLiteral("%1 is larger than %2").arg(path, sizeText(maxBytes)));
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
        return failed(BoundedFile::Missing, QStringLiteral("%1 does not exist").arg(path));
    if (!info.isFile())
        return failed(BoundedFile::NotAFile, QStringLiteral("%1 is not a file").arg(path));
    if (info.size() > maxBytes)
        return tooLarge(path, maxBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(BoundedFile::CannotOpen,
                      QStringLiteral("%1 cannot be opened: %2").arg(path, file.errorString()));
    BoundedFile result;
    // The size seen above may change, or be 0 for a file the system makes up
    // as it is read: read in steps until the end, one byte past the bound at
    // most.
    while (result.bytes.size() <= maxBytes) {
        const QByteArray step = file.read(qMin(StepBytes, maxBytes + 1 - result.bytes.size()));
        if (file.error() != QFileDevice::NoError)
            return failed(BoundedFile::CannotRead,
                          QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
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

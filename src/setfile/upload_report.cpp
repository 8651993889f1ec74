#include "setfile/upload_report.h"

#include <QDateTime>
#include <QFileInfo>

namespace orvo {

namespace {

QString hexDigits(qint64 value, int width) {
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

QString keptSuffix(const QByteArray& identity) {
    if (identity.isEmpty())
        return QString();
    return QStringLiteral("; the meter's serial number %1 was kept").arg(identityText(identity));
}

// A backup is named after its meter and never rewritten: its name and its
// date say which settings came back.
QString restoredFrom(const QString& path) {
    const QFileInfo backup(path);
    return QStringLiteral("Settings restored from the backup of %1 made %2")
        .arg(backup.completeBaseName(),
             backup.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

} // namespace

QString identityText(const QByteArray& identity) {
    QString text;
    for (const char b : identity)
        text += hexDigits(static_cast<quint8>(b), 2);
    return text;
}

QString UploadReport::verifyFailure() const {
    const QString prefix = QStringLiteral("Couldn't verify setfile: ");
    if (readBack.isErrorFlagged())
        return prefix + QStringLiteral("the written bytes could not be read back: ") +
               readBack.errorString();
    if (!firstDifference)
        return QString();
    QString text = prefix + QStringLiteral("address 0x%1 holds %2 instead of %3")
                                .arg(hexDigits(firstDifference->address, 4),
                                     hexDigits(firstDifference->held, 2),
                                     hexDigits(firstDifference->written, 2));
    if (differences > 1)
        text += QStringLiteral(" (%1 bytes differ)").arg(differences);
    return text;
}

QString UploadReport::uploadMessage(const QString& path) const {
    const QString file = QStringLiteral("Setfile \"") + path + QLatin1Char('"');
    if (bytesWritten == 0)
        return file + QStringLiteral(" holds nothing to write");
    if (!verified())
        return verifyFailure();
    return file + QStringLiteral(" uploaded") + keptSuffix(keptIdentity);
}

QString UploadReport::restoreMessage(const QString& path) const {
    if (bytesWritten == 0)
        return QStringLiteral("Couldn't restore setfile: the backup set file ") + path +
               QStringLiteral(" holds nothing to write");
    if (!verified())
        return verifyFailure();
    return restoredFrom(path) + keptSuffix(keptIdentity);
}

} // namespace orvo

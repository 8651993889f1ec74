/*
 * Builds the texts that end an upload or restore command from an UploadReport's fields.
 * uploadMessage and restoreMessage check the cases in order: a failed write, nothing written, a
 * read-back that does not match, then success with a note when the serial number was kept.
 * failureText says what the meter holds. It uses the held and other ranges when a read-back
 * succeeded, and otherwise the runs before the failed one and the unanswered run.
 */
#include "setfile/upload_report.h"

#include "comm/meter_session.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

namespace orvo {

namespace {

QString hexDigits(qint64 value, int width) {
    // Zero-padded uppercase hex: hexDigits(0x1a, 4) gives "001A".
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

QString keptSuffix(const QByteArray& identity) {
    if (identity.isEmpty())
        return QString();
    return QStringLiteral("; the meter's serial number %1 was kept")
        .arg(MeterSession::identityText(identity));
}

// A backup is named after its meter and made once (again only when the one
// there could not be used): its name and its date say which settings came
// back.
QString restoredFrom(const QString& path) {
    const QFileInfo backup(path);
    return QStringLiteral("Settings restored from the backup of %1 made %2")
        .arg(backup.completeBaseName(),
             backup.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QString addresses(const std::vector<UploadRun>& ranges) {
    // Names every range, not only a leading count of them.
    return describeAddresses(ranges, ranges.size());
}

} // namespace

bool UploadReport::outcomeUnknown() const {
    // With a failed write, the outcome is unknown only when that write went unanswered and no
    // error-free read-back settled it. Without a failure, it is unknown when bytes were written
    // but the read-back is flagged.
    if (failure)
        return failure->unanswered() && (!readBackDone || readBack.isErrorFlagged());
    return bytesWritten > 0 && readBack.isErrorFlagged();
}

QString UploadReport::verifyFailure() const {
    const QString prefix = QStringLiteral("Couldn't verify setfile: ");
    // A failed read-back is reported before any difference, because differences come only from a
    // read-back.
    if (readBack.isErrorFlagged())
        return prefix + QStringLiteral("the written bytes could not be read back: ") +
               readBack.errorString();
    if (!firstDifference)
        return QString();
    QString text = prefix + QStringLiteral("address 0x%1 holds %2 instead of %3")
                                .arg(hexDigits(firstDifference->address, 4),
                                     hexDigits(firstDifference->held, 2),
                                     hexDigits(firstDifference->written, 2));
    // The count of differing bytes is added only when more than one byte differs.
    if (differences > 1)
        text += QStringLiteral(" (%1 bytes differ)").arg(differences);
    return text;
}

// What the meter holds is said only as far as it is known: from the
// read-back when there was one, else from the meter's answers. A run whose
// answer was lost is never called unwritten unless a read-back shows it.
QString UploadReport::failureText() const {
    if (!failure)
        return QString();
    // Settled means a read-back ran without error, so the held and other ranges are trusted over
    // the replies.
    const bool settled = readBackDone && !readBack.isErrorFlagged();
    // next is the first run that was surely never sent. An unanswered run may be in the meter, so
    // counting starts after it. A failure at run 3 gives next 4 when unanswered and 3 when
    // answered.
    const std::size_t next = failure->run + (failure->unanswered() ? 1 : 0);
    QStringList parts;
    if (settled) {
        if (!held.empty())
            parts << QStringLiteral("written to the meter: ") + addresses(held);
        if (!other.empty())
            parts << QStringLiteral("not written: ") + addresses(other);
    } else {
        // Without a settled read-back, the runs before the failed one are named as written, as the
        // meter answered them.
        if (failure->run > 0)
            parts << QStringLiteral("written to the meter: ") +
                         describeAddresses(runs, failure->run);
        // The unanswered run is named with the reason the read-back could not settle it.
        if (failure->unanswered())
            parts << QStringLiteral("outcome unknown at %1 (no answer, and it could not be read "
                                    "back: %2)")
                         .arg(addresses({runs[failure->run]}), readBack.errorString());
    }
    // Runs from next on were never sent. With runs remaining from 0x140, the text ends with
    // "nothing from 0140 on".
    if (parts.isEmpty())
        parts << QStringLiteral("nothing was written to the meter");
    else if (next < runs.size())
        parts << QStringLiteral("nothing from %1 on").arg(hexDigits(runs[next].address, 4));
    // After an unanswered write, a settled first part is marked as coming from the read-back and
    // not from an answer.
    if (settled && failure->unanswered())
        parts.front().prepend(QStringLiteral("read back: "));
    // A stopped upload gives the reply's own words without the "Communication Error:" prefix.
    const QString why = failure->stopped
                            ? failure->reply.errorString()
                            : QStringLiteral("Communication Error: ") + failure->reply.errorString();
    return why + QStringLiteral(" (") + parts.join(QStringLiteral("; ")) + QLatin1Char(')');
}

QString UploadReport::uploadMessage(const QString& path) const {
    if (failure)
        return QStringLiteral("Couldn't upload setfile: ") + failureText();
    const QString file = QStringLiteral("Setfile \"") + path + QLatin1Char('"');
    // Without a failure and with no bytes taken by the meter, the file is reported as holding
    // nothing to write, before any verification.
    if (bytesWritten == 0)
        return file + QStringLiteral(" holds nothing to write");
    if (!verified())
        return verifyFailure();
    return file + QStringLiteral(" uploaded") + keptSuffix(keptIdentity);
}

QString UploadReport::restoreMessage(const QString& path) const {
    if (failure)
        return QStringLiteral("Couldn't restore setfile: ") + failureText();
    if (bytesWritten == 0)
        return QStringLiteral("Couldn't restore setfile: the backup set file ") + path +
               QStringLiteral(" holds nothing to write");
    if (!verified())
        return verifyFailure();
    // A successful restore names the backup by its base name and its last-modified time.
    return restoredFrom(path) + keptSuffix(keptIdentity);
}

} // namespace orvo

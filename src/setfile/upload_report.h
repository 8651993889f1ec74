#pragma once

#include "pontis/pontis_reply.h"
#include "setfile/upload_runs.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace orvo {

// What a set-file upload did, read back and found, and what the user is told
// about it.
struct UploadReport {
    // A byte the meter holds after the upload that is not the one written:
    // the meter refused or clamped it.
    struct Difference {
        qint32 address = 0;
        quint8 written = 0;
        quint8 held = 0;
    };

    bool hadData = false;        // the file has a data section
    std::vector<UploadRun> runs; // what the upload writes, in address order
    qint32 bytesWritten = 0;     // bytes the upload wrote into the meter
    // The meter's serial number (EEPROM 8..11), when the file held another
    // one that was therefore not written.
    QByteArray keptIdentity;
    // Flagged when the written pages could not be read back.
    PontisReply readBack;
    std::optional<Difference> firstDifference;
    qint32 differences = 0;

    bool verified() const { return !readBack.isErrorFlagged() && differences == 0; }
    // The text that ends the upload command for the file at path.
    QString uploadMessage(const QString& path) const;
    // The text that ends the restore command for the backup at path.
    QString restoreMessage(const QString& path) const;
    // "Couldn't verify setfile: ..." when the meter does not hold what was
    // written; empty when it does.
    QString verifyFailure() const;
};

// "00AABBCC": a meter's serial number as the backup file name shows it.
QString identityText(const QByteArray& identity);

} // namespace orvo

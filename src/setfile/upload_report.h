#pragma once

#include "pontis/link/pontis_reply.h"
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
    // The write that ended the upload: the run it was for and its reply.
    // Runs after it were never sent. (A write whose answer was lost but
    // whose run a read-back found in the meter ends nothing.)
    struct WriteFailure {
        std::size_t run = 0;
        PontisReply reply;
        // The request went out and no answer came back: the meter may hold
        // the run, and only a read-back can tell.
        bool unanswered() const { return reply.NoAnswer(); }
        // Not the line: the program closed, and the upload asked nothing
        // more (reply says so).
        bool stopped = false;
    };

    bool hadData = false;        // the file has a data section
    std::vector<UploadRun> runs; // what the upload writes, in address order
    // Bytes of the runs the meter took: by its answer, or, where the answer
    // was lost, as a read-back showed.
    qint32 bytesWritten = 0;
    // The meter's serial number (EEPROM 8..11), when the file held another
    // one that was therefore not written.
    QByteArray keptIdentity;
    std::optional<WriteFailure> failure;
    // Flagged when the pages written (after a failure: those the meter may
    // hold) could not be read back; untouched when nothing was read back.
    PontisReply readBack;
    bool readBackDone = false;
    // From the read-back: the addresses that hold the file's bytes and those
    // that hold others.
    std::vector<UploadRun> held;
    std::vector<UploadRun> other;
    std::optional<Difference> firstDifference;
    qint32 differences = 0;

    bool verified() const { return !failure && !readBack.isErrorFlagged() && differences == 0; }
    // Neither an answer nor a read-back says what the meter holds: a write
    // went out unanswered, or the written bytes could not be read back.
    bool outcomeUnknown() const;
    // The text that ends the upload command for the file at path.
    QString uploadMessage(const QString& path) const;
    // The text that ends the restore command for the backup at path.
    QString restoreMessage(const QString& path) const;
    // "Couldn't verify setfile: ..." when the meter does not hold what was
    // written; empty when it does.
    QString verifyFailure() const;
    // "Communication Error: <the link's words> (<what the meter holds>)" for
    // an upload that a failed write ended; empty without one.
    QString failureText() const;
    // Whether the meter may hold other bytes than before the upload, and
    // its image and plug-ins need to be read again.
    bool meterMayHaveChanged() const { return bytesWritten > 0 || failure.has_value(); }
};

} // namespace orvo

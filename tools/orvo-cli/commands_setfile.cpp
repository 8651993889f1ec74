// save, backup, restore and upload: set files through the window's set-file
// code.
#include "cli_failure.h"
#include "command.h"
#include "platform/error.h"
#include "pontis/pontis_set_file.h"
#include "setfile/set_file.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "setfile/upload_checks.h"
#include "setfile/upload_runs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace orvo::cli {

namespace {

constexpr qint32 PageSize = 16;
constexpr qint32 IdentityBlock = 16; // the bytes an upload checks the type against

// Lists the 16-byte pages that bytes address to address+size-1 touch. Address 30 with size 4 gives
// pages 1 and 2.
QList<qint32> pagesOf(qint32 address, qint32 size) {
    QList<qint32> pages;
    for (qint32 page = address / PageSize; page <= (address + size - 1) / PageSize; ++page)
        pages << page;
    return pages;
}

// out is captured by reference, so the callback must not outlive it. The label is copied.
std::function<void(qint64, qint64)> progressTo(CliOutput& out, const QString& label) {
    return [&out, label](qint64 done, qint64 total) { out.progress(label, done, total); };
}

// Connects, collects the writable variables and their pages plus page 0, reads all of those pages
// with progress, then saves the file.
int save(CommandContext& c) {
    if (c.arguments.size() != 1)
        fail(BadInput, QStringLiteral("save wants one file"));
    MeterSession session(c.session);
    session.connect();
    clsSetFile setFile;
    setFile.ConnectionRouter(&session.router());
    QList<qint32> pages{0}; // the type identification
    for (const CliVariable& v : session.variables()) {
        if (!v.writable())
            continue;
        setFile.AddVarible(v.var.get());
        pages << pagesOf(v.format.address, v.format.size);
    }
    session.fillImage(pages, false, progressTo(c.out, QStringLiteral("Reading")));
    c.out.endProgress();
    // Drops earlier messages so that only those raised by SaveToFile are judged below.
    c.messages.take();
    setFile.SaveToFile(c.arguments[0]);
    // "Couldn't create SetFile" is the file's fault, anything else the meter's.
    const QStringList shown = c.messages.take();
    if (!shown.isEmpty())
        fail(shown.contains(QStringLiteral("Couldn't create SetFile")) ? BadInput : MeterFailure,
             shown.join(QStringLiteral("; ")) + QStringLiteral(": ") + c.arguments[0]);
    c.out.line(QStringLiteral("Saved %1 settings to %2")
                   .arg(setFile.savedVariables().size())
                   .arg(c.arguments[0]));
    if (c.out.json())
        c.out.document({{QStringLiteral("file"), c.arguments[0]},
                        {QStringLiteral("variables"), qint64(setFile.savedVariables().size())}});
    return Done;
}

// An existing backup file is left untouched and only reported. Otherwise page 0 and the page at
// each backup address are read, the folder is created, and the file is made.
int backup(CommandContext& c) {
    MeterSession session(c.session);
    session.connect();
    const QString path = session.backupPath();
    const bool existed = QFileInfo::exists(path);
    if (!existed) {
        const QList<qint32> addresses = session.backupAddresses();
        const qint32 size = session.setFileSize();
        // A type with no backup addresses or no set file size fails before anything is read.
        if (addresses.isEmpty() || size <= 0)
            fail(MeterFailure, QStringLiteral("This meter type keeps no backup"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QList<qint32> pages{0};
        for (const qint32 a : addresses)
            if (a >= 0)
                pages << pagesOf(a, PageSize);
        session.fillImage(pages, false, progressTo(c.out, QStringLiteral("Reading")));
        c.out.endProgress();
        clsSetFile setFile;
        setFile.ConnectionRouter(&session.router());
        setFile.CreateBackup(path, addresses, size);
        // Success is judged by the file existing afterwards.
        if (!QFileInfo::exists(path))
            fail(MeterFailure, QStringLiteral("Couldn't make the backup ") + path);
    }
    c.out.line((existed ? QStringLiteral("Backup exists: ") : QStringLiteral("Backup made: ")) +
               path);
    if (c.out.json())
        c.out.document({{QStringLiteral("path"), path}, {QStringLiteral("created"), !existed}});
    return Done;
}

struct SetFileBytes {
    QByteArray data;
    // The mask is empty when the file has no mask section.
    QByteArray mask;
    bool typeChange = false; // the file changes the meter's type
};

// Read errors and a missing data section fail with BadInput, with failureWords put in front.
// CHANGETYPE counts only when its trimmed number is 1, so " 1 " is true and "2" is false.
SetFileBytes readSetFile(const QString& path, const QString& failureWords) {
    PontisSetFile file;
    try {
        file.ReadSetFile(path);
    } catch (const Error& e) {
        fail(BadInput, failureWords + e.description());
    }
    const std::optional<QByteArray> data = file.section(SetFileParser::DataSection);
    if (!data)
        fail(BadInput, failureWords + QStringLiteral("the set file ") + path +
                           QStringLiteral(" holds nothing that could be written"));
    bool typeChange = false;
    try {
        typeChange = file.GetSetting(QStringLiteral("CHANGETYPE")).trimmed().toDouble() == 1.0;
    } catch (const Error&) {
        // No such setting: no type change.
    }
    return {*data, file.section(SetFileParser::MaskSection).value_or(QByteArray()), typeChange};
}

// Each run gives its address and its bytes as uppercase hex.
QJsonArray runsJson(const std::vector<UploadRun>& runs) {
    QJsonArray list;
    for (const UploadRun& r : runs)
        list.append(
            QJsonObject{{QStringLiteral("address"), r.address},
                        {QStringLiteral("bytes"), QString::fromLatin1(r.bytes.toHex().toUpper())}});
    return list;
}

// Writes the file through the window's upload (type check, runs), then reads
// every run back.
void uploadFile(CommandContext& c, MeterSession& session, const QString& path,
                const std::vector<UploadRun>& runs, const QString& failureWords) {
    session.fillImage({0}, false); // the upload checks the type against page 0
    clsSetFile setFile;
    setFile.ConnectionRouter(&session.router());
    // Clears earlier messages before the upload opens the file.
    c.messages.take();
    try {
        if (!setFile.OpenFile(path))
            fail(BadInput, failureWords + QStringLiteral("the set file holds nothing that could "
                                                         "be written"));
    } catch (const Error& e) {
        // Only the exact wrong-type text counts as BadInput; any other upload error is a
        // MeterFailure.
        const bool wrongType =
            e.description() == QStringLiteral("The SetFile isn't from this type of meter.");
        fail(wrongType ? BadInput : MeterFailure, failureWords + e.description());
    }
    // Every run is read back, and any mismatch fails with VerifyFailed, naming the addresses of
    // the runs that differ.
    const std::vector<UploadRun> wrong = unverifiedRuns(runs, session.router());
    if (!wrong.empty())
        fail(VerifyFailed, QStringLiteral("Verify failed: the meter holds other bytes at ") +
                               describeAddresses(wrong, wrong.size()));
}

// When stdin is not a terminal it fails rather than waiting for an answer. Only "y" or "yes", in
// any case, confirm; an empty line declines.
bool confirmRestore() {
    if (isatty(STDIN_FILENO) != 1)
        fail(BadInput, QStringLiteral("restore asks before it writes: add --yes"));
    std::fputs("Do you really want to restore to the factory settings? [y/N] ", stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed();
    return answer.compare(QStringLiteral("y"), Qt::CaseInsensitive) == 0 ||
           answer.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0;
}

int restore(CommandContext& c) {
    const QString words = QStringLiteral("Couldn't restore setfile: ");
    MeterSession session(c.session);
    session.connect();
    const QString path = session.backupPath();
    if (!QFileInfo::exists(path))
        fail(MeterFailure, words + QStringLiteral("there is no backup ") + path);
    // The backup is read before the question is asked, so a missing or unreadable backup fails
    // without a prompt.
    const SetFileBytes file = readSetFile(path, words);
    if (!c.parser.isSet(QStringLiteral("yes")) && !confirmRestore()) {
        c.out.line(QStringLiteral("Nothing restored"));
        if (c.out.json())
            c.out.document({{QStringLiteral("restored"), false}});
        // Declining ends with Done and restored false, having written nothing.
        return Done;
    }
    // The whole backup, data and mask, is uploaded as runs.
    uploadFile(c, session, path, uploadRuns(file.data, file.mask), words);
    c.out.line(QStringLiteral("Factory Settings Restored"));
    if (c.out.json())
        c.out.document({{QStringLiteral("restored"), true}, {QStringLiteral("path"), path}});
    return Done;
}

int upload(CommandContext& c) {
    if (c.arguments.size() != 1)
        fail(BadInput, QStringLiteral("upload wants one file"));
    const QString words = QStringLiteral("Couldn't upload setfile: ");
    const QString path = c.arguments[0];
    // The file is read before connecting, so a bad file fails without touching the meter.
    const SetFileBytes file = readSetFile(path, words);
    MeterSession session(c.session);
    session.connect();
    // identityKept is true exactly when maskKeepingIdentity changed the mask.
    const QByteArray mask = maskKeepingIdentity(file.data, file.mask, session.serialNumber());
    const bool identityKept = mask != file.mask;
    const std::vector<UploadRun> runs = uploadRuns(file.data, mask);
    const bool dryRun = c.parser.isSet(QStringLiteral("dry-run"));
    // A dry run refuses what the upload would refuse; a file that changes the
    // type is left to the upload's own check.
    if (dryRun && !file.typeChange &&
        !uploadFitsMeter(
            file.data, runs,
            session.readBytes(TypeIdentificationAddress, TypeIdentificationLength, false),
            session.router().EEPROMSize()))
        fail(BadInput, words + QStringLiteral("The SetFile isn't from this type of meter."));
    QString written = path;
    // The temporary folder is removed when upload returns, which is after uploadFile has read the
    // file written into it.
    QTemporaryDir folder;
    if (!dryRun && identityKept) {
        // The window's upload reads a file: hand it the file without the
        // other meter's serial number.
        written = folder.filePath(QStringLiteral("upload.set"));
        QString why;
        // A folder that cannot be made or a file that cannot be written fails with MeterFailure
        // before the upload.
        if (!folder.isValid() || !writeSetFile(written, setFileText({file.data, mask}), &why))
            fail(MeterFailure, words + why);
    }
    // A dry run never writes. It only reports the runs it would write.
    if (!dryRun)
        uploadFile(c, session, written, runs, words);
    const QString ranges = describeAddresses(runs, runs.size());
    const QString summary = QStringLiteral("%1 runs: %2").arg(runs.size()).arg(ranges);
    c.out.line(dryRun ? QStringLiteral("Would write ") + summary
                      : QStringLiteral("Setfile \"%1\" uploaded (%2)").arg(path, summary));
    if (identityKept)
        c.out.line(QStringLiteral("The meter keeps its own serial number"));
    if (c.out.json())
        c.out.document({{QStringLiteral("file"), path},
                        {QStringLiteral("dryRun"), dryRun},
                        {QStringLiteral("identityKept"), identityKept},
                        {QStringLiteral("runs"), runsJson(runs)}});
    return Done;
}

} // namespace

void addSetFileCommands(std::vector<Command>& list) {
    // The commands are registered in the order save, upload, restore, backup.
    list.push_back({QStringLiteral("save"),
                    QStringLiteral("FILE"),
                    QStringLiteral("Save the meter's EEPROM settings to a set file."),
                    {},
                    save});
    list.push_back(
        {QStringLiteral("upload"),
         QStringLiteral("FILE"),
         QStringLiteral("Upload a set file (type checked, identity kept, verified)."),
         {{QStringLiteral("dry-run"), QStringLiteral("Only list the runs it would write.")}},
         upload});
    list.push_back({QStringLiteral("restore"),
                    QString(),
                    QStringLiteral("Restore the meter's first-contact backup."),
                    {{QStringLiteral("yes"), QStringLiteral("Do not ask first.")}},
                    restore});
    list.push_back({QStringLiteral("backup"),
                    QString(),
                    QStringLiteral("Make the first-contact backup if there is none."),
                    {},
                    backup});
}

} // namespace orvo::cli

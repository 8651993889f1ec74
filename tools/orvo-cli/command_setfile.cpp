// save, backup, restore and upload: set files through the window's set-file
// code.
#include "cli_failure.h"
#include "command.h"
#include "platform/error.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file.h"
#include "setfile/upload_report.h"
#include "setfile/upload_runs.h"
#include "values/raw_value.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace orvo::cli {

namespace {

// The unit in which the image is read through the session's read cycle.
constexpr qint32 PageSize = 16;

// The pages touched by bytes address to address+size-1. Address 30 with size 4 covers bytes 30 to
// 33, and so pages 1 and 2.
QList<qint32> pagesOf(qint32 address, qint32 size) {
    QList<qint32> pages;
    for (qint32 page = address / PageSize; page <= (address + size - 1) / PageSize; ++page)
        pages << page;
    return pages;
}

// Captures out by reference and the label by copy, so the returned function must not be called
// after out is gone.
std::function<void(qint64, qint64)> progressTo(CliOutput& out, const QString& label) {
    return [&out, label](qint64 done, qint64 total) { out.progress(label, done, total); };
}

int save(CommandContext& c) {
    if (c.arguments.size() != 1)
        fail(BadInput, QStringLiteral("save wants one file"));
    CliSession session(c.session);
    session.connect();
    // A station saves each of its meters to a file of its own.
    QString path = c.arguments[0];
    // QString::replace changes every "{serial}" in the path to the meter's serial number in hex.
    if (path.contains(QLatin1String("{serial}")))
        path.replace(QLatin1String("{serial}"),
                     QString::fromLatin1(values::hexBytes(session.serialNumber())));
    clsSetFile setFile;
    setFile.ConnectionRouter(&session.router());
    QList<qint32> pages{0}; // the type identification
    // Only writable variables are saved and have their pages read. The page list can name the same
    // page more than once when variables share a page.
    for (const CliVariable& v : session.variables()) {
        if (!v.writable())
            continue;
        setFile.AddVarible(v.var.get());
        pages << pagesOf(v.format.address, v.format.size);
    }
    session.fillImage(pages, false, progressTo(c.out, QStringLiteral("Reading")));
    c.out.endProgress();
    // Messages are cleared before saving, so that only what SaveToFile records is judged
    // afterwards.
    c.messages.take();
    setFile.SaveToFile(path);
    // "Couldn't create SetFile" is the file's fault, anything else the meter's.
    const QStringList shown = c.messages.take();
    // Any recorded message fails the save. The messages are joined and followed by the path.
    if (!shown.isEmpty())
        fail(shown.contains(QStringLiteral("Couldn't create SetFile")) ? BadInput : MeterFailure,
             shown.join(QStringLiteral("; ")) + QStringLiteral(": ") + path);
    // The set file is recorded for the run only after a save that left no messages.
    c.run->setFile = path;
    c.out.line(
        QStringLiteral("Saved %1 settings to %2").arg(setFile.savedVariables().size()).arg(path));
    if (c.out.json())
        c.out.document({{QStringLiteral("file"), path},
                        {QStringLiteral("variables"), qint64(setFile.savedVariables().size())}});
    return Done;
}

// existed is true when the backup at path was usable; nothing was read or written then.
struct BackupMade {
    QString path;
    bool existed = false;
    QString aside; // the unusable one set aside
    QString why;   // why it was unusable
};

// The window's rule: made once, made again when the one there cannot be
// used, which is set aside first.
BackupMade makeBackup(CliSession& session, CliOutput& out) {
    // The order matters: check the backup, set an unusable one aside, create the directory, read
    // the pages, then write.
    BackupMade made;
    made.path = session.backupPath();
    const QList<qint32> addresses = session.backupAddresses();
    const qint32 size = session.setFileSize();
    clsSetFile setFile;
    setFile.ConnectionRouter(&session.router());
    const clsSetFile::BackupCheck check = setFile.checkBackup(made.path, addresses, size);
    using State = clsSetFile::BackupCheck::State;
    // A usable backup is never rewritten.
    made.existed = check.state == State::Usable;
    made.why = check.why;
    if (made.existed)
        return made;
    // Only reached when no usable backup exists, so a type that keeps none fails here, not before
    // the check.
    if (addresses.isEmpty() || size <= 0)
        fail(MeterFailure, QStringLiteral("This meter type keeps no backup"));
    // An empty aside path means the old file could not be moved, and the command fails before any
    // page is read, so that file is never written over.
    if (check.state == State::Unusable) {
        made.aside = setFile.setBackupAside(made.path, check.why);
        if (made.aside.isEmpty())
            fail(MeterFailure,
                 QStringLiteral("The backup %1 cannot be used (%2) and could not be set aside")
                     .arg(made.path, check.why));
    }
    QDir().mkpath(QFileInfo(made.path).absolutePath());
    // Page 0, the type identification as in save, comes first, followed by the pages the backup
    // keeps.
    const QList<qint32> pages = QList<qint32>{0} + session.backupPages();
    session.fillImage(pages, false, progressTo(out, QStringLiteral("Reading")));
    out.endProgress();
    setFile.CreateBackup(made.path, addresses, size);
    // Success is judged only by a file existing at the path afterwards.
    if (!QFileInfo::exists(made.path))
        fail(MeterFailure, QStringLiteral("Couldn't make the backup ") + made.path);
    return made;
}

int backup(CommandContext& c) {
    CliSession session(c.session);
    session.connect();
    const BackupMade made = makeBackup(session, c.out);
    c.run->setFile = made.path;
    c.out.line(
        (made.existed ? QStringLiteral("Backup exists: ") : QStringLiteral("Backup made: ")) +
        made.path);
    if (!made.aside.isEmpty())
        c.out.line(QStringLiteral("The one before could not be used (%1): kept as %2")
                       .arg(made.why, made.aside));
    if (c.out.json())
        c.out.document({{QStringLiteral("path"), made.path},
                        {QStringLiteral("created"), !made.existed},
                        {QStringLiteral("setAside"), made.aside}});
    return Done;
}

// Before an upload changes a meter, its first-contact backup is made, as the
// window makes it on connecting; a meter whose type keeps none has none.
void backUpBeforeChanging(CliSession& session, CliOutput& out, const QString& failureWords) {
    // Unlike makeBackup, which fails for a type that keeps no backup, this returns quietly.
    if (session.backupAddresses().isEmpty() || session.setFileSize() <= 0)
        return;
    // The failure keeps its status, but its text is prefixed to say that nothing was written. This
    // runs through beforeWriting before any upload write.
    try {
        makeBackup(session, out);
    } catch (const CliFailure& failure) {
        fail(failure.status, failureWords +
                                 QStringLiteral("nothing was written, as the meter's "
                                                "first backup could not be made: ") +
                                 failure.text);
    }
}

// The total size of the held runs; it is recorded as the run's verified bytes.
qint64 heldBytes(const UploadReport& report) {
    qint64 bytes = 0;
    for (const UploadRun& run : report.held)
        bytes += run.bytes.size();
    return bytes;
}

// Refuses, before the meter is woken, a file that cannot be read or holds
// nothing that could be written.
void checkSetFile(const QString& path, const QString& failureWords) {
    PontisSetFile file;
    try {
        // Called before connect in upload, so an unreadable file never wakes the meter; restore
        // calls it after connecting.
        file.ReadSetFile(path);
    } catch (const Error& e) {
        fail(BadInput, failureWords + e.description());
    }
    if (!file.section(SetFileParser::DataSection))
        fail(BadInput, failureWords + QStringLiteral("the set file ") + path +
                           QStringLiteral(" holds nothing that could be written"));
}

QJsonArray runsJson(const std::vector<UploadRun>& runs) {
    QJsonArray list;
    for (const UploadRun& r : runs)
        list.append(
            QJsonObject{{QStringLiteral("address"), r.address},
                        {QStringLiteral("bytes"), QString::fromLatin1(r.bytes.toHex().toUpper())}});
    return list;
}

// The window's upload of the file (type check, the meter's serial number
// kept, read-back), or with dryRun only its checks; a meter that holds other
// bytes than were written ends with VerifyFailed, a write or read-back that
// leaves the meter's bytes unknown with OutcomeUnknown.
UploadReport uploadFile(CliSession& session, const QString& path, bool dryRun,
                        const QString& failureWords, MeterRun* run,
                        const std::function<void()>& beforeWriting = {}) {
    // Only page 0 is read; the upload reads everything else it needs itself.
    session.fillImage({0}, false); // the upload checks the type against page 0
    clsSetFile setFile;
    setFile.ConnectionRouter(&session.router());
    UploadReport report;
    try {
        // The plan's checks raise the same Errors as the upload, so a dry run also refuses a file
        // of another type. In a real upload the plan's report is replaced by the upload's own.
        report = setFile.uploadPlan(path);
        if (!dryRun) {
            // beforeWriting runs only once the plan has passed, so the backup is made only for a
            // file that passed its checks.
            if (beforeWriting)
                beforeWriting();
            report = setFile.upload(path);
        }
    } catch (const Error& e) {
        // A file of another type or for a larger EEPROM is the file's fault.
        const bool fileFault =
            e.description() == QStringLiteral("The SetFile isn't from this type of meter.") ||
            e.description() == QStringLiteral("The SetFile marks bytes beyond the meter's EEPROM.");
        fail(fileFault ? BadInput : MeterFailure, failureWords + e.description());
    }
    // Recorded before the failure checks, so even a failed upload records what it held.
    run->verifiedBytes = heldBytes(report);
    if (report.failure)
        fail(report.outcomeUnknown() ? OutcomeUnknown : MeterFailure,
             failureWords + report.failureText());
    if (!report.verified())
        fail(report.outcomeUnknown() ? OutcomeUnknown : VerifyFailed, report.verifyFailure());
    return report;
}

// Without a terminal on stdin this fails rather than waiting for an answer. Only "y" or "yes", in
// any case, confirms; an empty line declines.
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
    CliSession session(c.session);
    session.connect();
    const QString path = session.backupPath();
    if (!QFileInfo::exists(path))
        fail(MeterFailure, words + QStringLiteral("there is no backup ") + path);
    checkSetFile(path, words);
    // --yes skips the question. Declining is not a failure: the command returns Done.
    if (!c.parser.isSet(QStringLiteral("yes")) && !confirmRestore()) {
        c.out.line(QStringLiteral("Nothing restored"));
        if (c.out.json())
            c.out.document({{QStringLiteral("restored"), false}});
        return Done;
    }
    c.run->setFile = path;
    // No beforeWriting is passed, so restore does not make a first-contact backup before writing.
    const UploadReport report = uploadFile(session, path, false, words, c.run);
    // A backup that marks nothing restored nothing.
    if (report.bytesWritten == 0)
        fail(MeterFailure, report.restoreMessage(path));
    c.out.line(report.restoreMessage(path));
    if (c.out.json())
        c.out.document({{QStringLiteral("restored"), true}, {QStringLiteral("path"), path}});
    return Done;
}

int upload(CommandContext& c) {
    if (c.arguments.size() != 1)
        fail(BadInput, QStringLiteral("upload wants one file"));
    const QString words = QStringLiteral("Couldn't upload setfile: ");
    const QString path = c.arguments[0];
    // The file is checked before the meter is woken.
    checkSetFile(path, words);
    CliSession session(c.session);
    session.connect();
    const bool dryRun = c.parser.isSet(QStringLiteral("dry-run"));
    c.run->setFile = path;
    const UploadReport report = uploadFile(session, path, dryRun, words, c.run,
                                           [&] { backUpBeforeChanging(session, c.out, words); });
    // describeAddresses is given all the runs, so the summary can name every one.
    const QString summary = QStringLiteral("%1 runs: %2")
                                .arg(report.runs.size())
                                .arg(describeAddresses(report.runs, report.runs.size()));
    if (dryRun) {
        c.out.line(QStringLiteral("Would write ") + summary);
        // Only a dry run reports that the serial number would be kept; a real upload prints the
        // report's own message.
        if (!report.keptIdentity.isEmpty())
            c.out.line(QStringLiteral("The meter's serial number %1 would be kept")
                           .arg(MeterSession::identityText(report.keptIdentity)));
    } else {
        c.out.line(report.uploadMessage(path));
        if (!report.runs.empty())
            c.out.line(QStringLiteral("Wrote ") + summary);
    }
    if (c.out.json())
        c.out.document({{QStringLiteral("file"), path},
                        {QStringLiteral("dryRun"), dryRun},
                        {QStringLiteral("identityKept"), !report.keptIdentity.isEmpty()},
                        {QStringLiteral("runs"), runsJson(report.runs)}});
    return Done;
}

} // namespace

// All four commands work on a meter, so each runs on every link given.
void addSetFileCommands(std::vector<Command>& list) {
    list.push_back({QStringLiteral("save"),
                    QStringLiteral("FILE"),
                    QStringLiteral("Save the meter's EEPROM settings to a set file."),
                    {},
                    save,
                    true});
    list.push_back(
        {QStringLiteral("upload"),
         QStringLiteral("FILE"),
         QStringLiteral("Upload a set file (type checked, identity kept, verified)."),
         {{QStringLiteral("dry-run"), QStringLiteral("Only list the runs it would write.")}},
         upload,
         true});
    list.push_back({QStringLiteral("restore"),
                    QString(),
                    QStringLiteral("Restore the meter's first-contact backup."),
                    {{QStringLiteral("yes"), QStringLiteral("Do not ask first.")}},
                    restore,
                    true});
    list.push_back({QStringLiteral("backup"),
                    QString(),
                    QStringLiteral("Make the first-contact backup if there is none."),
                    {},
                    backup,
                    true});
}

} // namespace orvo::cli

// save, backup, restore and upload: set files through the window's set-file
// code.
#include "cli_failure.h"
#include "command.h"
#include "platform/error.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file.h"
#include "setfile/upload_report.h"
#include "setfile/upload_runs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace orvo::cli {

namespace {

constexpr qint32 PageSize = 16;

QList<qint32> pagesOf(qint32 address, qint32 size) {
    QList<qint32> pages;
    for (qint32 page = address / PageSize; page <= (address + size - 1) / PageSize; ++page)
        pages << page;
    return pages;
}

std::function<void(qint64, qint64)> progressTo(CliOutput& out, const QString& label) {
    return [&out, label](qint64 done, qint64 total) { out.progress(label, done, total); };
}

int save(CommandContext& c) {
    if (c.arguments.size() != 1)
        fail(BadInput, QStringLiteral("save wants one file"));
    CliSession session(c.session);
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

// The window's rule: made once, made again when the one there cannot be
// used, which is set aside first.
int backup(CommandContext& c) {
    CliSession session(c.session);
    session.connect();
    const QString path = session.backupPath();
    const QList<qint32> addresses = session.backupAddresses();
    const qint32 size = session.setFileSize();
    clsSetFile setFile;
    setFile.ConnectionRouter(&session.router());
    const clsSetFile::BackupCheck check = setFile.checkBackup(path, addresses, size);
    using State = clsSetFile::BackupCheck::State;
    const bool existed = check.state == State::Usable;
    QString aside;
    if (!existed) {
        if (addresses.isEmpty() || size <= 0)
            fail(MeterFailure, QStringLiteral("This meter type keeps no backup"));
        if (check.state == State::Unusable) {
            aside = setFile.setBackupAside(path, check.why);
            if (aside.isEmpty())
                fail(MeterFailure, QStringLiteral("The backup %1 cannot be used (%2) and could not "
                                                  "be set aside")
                                       .arg(path, check.why));
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QList<qint32> pages = QList<qint32>{0} + session.backupPages();
        session.fillImage(pages, false, progressTo(c.out, QStringLiteral("Reading")));
        c.out.endProgress();
        setFile.CreateBackup(path, addresses, size);
        if (!QFileInfo::exists(path))
            fail(MeterFailure, QStringLiteral("Couldn't make the backup ") + path);
    }
    c.out.line((existed ? QStringLiteral("Backup exists: ") : QStringLiteral("Backup made: ")) +
               path);
    if (!aside.isEmpty())
        c.out.line(QStringLiteral("The one before could not be used (%1): kept as %2")
                       .arg(check.why, aside));
    if (c.out.json())
        c.out.document({{QStringLiteral("path"), path},
                        {QStringLiteral("created"), !existed},
                        {QStringLiteral("setAside"), aside}});
    return Done;
}

// Refuses, before the meter is woken, a file that cannot be read or holds
// nothing that could be written.
void checkSetFile(const QString& path, const QString& failureWords) {
    PontisSetFile file;
    try {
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
                        const QString& failureWords) {
    session.fillImage({0}, false); // the upload checks the type against page 0
    clsSetFile setFile;
    setFile.ConnectionRouter(&session.router());
    UploadReport report;
    try {
        report = dryRun ? setFile.uploadPlan(path) : setFile.upload(path);
    } catch (const Error& e) {
        // A file of another type or for a larger EEPROM is the file's fault.
        const bool fileFault =
            e.description() == QStringLiteral("The SetFile isn't from this type of meter.") ||
            e.description() == QStringLiteral("The SetFile marks bytes beyond the meter's EEPROM.");
        fail(fileFault ? BadInput : MeterFailure, failureWords + e.description());
    }
    if (report.failure)
        fail(report.outcomeUnknown() ? OutcomeUnknown : MeterFailure,
             failureWords + report.failureText());
    if (!report.verified())
        fail(report.outcomeUnknown() ? OutcomeUnknown : VerifyFailed, report.verifyFailure());
    return report;
}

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
    if (!c.parser.isSet(QStringLiteral("yes")) && !confirmRestore()) {
        c.out.line(QStringLiteral("Nothing restored"));
        if (c.out.json())
            c.out.document({{QStringLiteral("restored"), false}});
        return Done;
    }
    const UploadReport report = uploadFile(session, path, false, words);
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
    checkSetFile(path, words);
    CliSession session(c.session);
    session.connect();
    const bool dryRun = c.parser.isSet(QStringLiteral("dry-run"));
    const UploadReport report = uploadFile(session, path, dryRun, words);
    const QString summary = QStringLiteral("%1 runs: %2")
                                .arg(report.runs.size())
                                .arg(describeAddresses(report.runs, report.runs.size()));
    if (dryRun) {
        c.out.line(QStringLiteral("Would write ") + summary);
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

void addSetFileCommands(std::vector<Command>& list) {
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

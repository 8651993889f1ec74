/*
 * Appends one row per meter run to a shared record file, as CSV or as compact JSON lines depending
 * on the file name. append builds the fields in the order of columns() and hands them to write.
 * write takes the process-wide mutex, then the lock file, before opening the file. check goes the
 * same way but writes nothing, so a record that can't take rows is found before a meter is
 * touched.
 */
#include "production_record.h"

#include "values/csv_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSysInfo>
#include <mutex>

namespace orvo::cli {

namespace {

// A call that holds the lock this long has hung; QLockFile then takes it over.
constexpr int LockWaitMs = 30000;

// The threads of one call take turns before the lock file, which is there
// for other calls.
std::mutex& processTurn() {
    static std::mutex turn;
    return turn;
}

// Empty when no set file was used or it can't be read, leaving set_file_sha256 blank.
QString sha256Of(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

ProductionRecord::ProductionRecord(QString path) : m_path(std::move(path)) {}

bool ProductionRecord::csv() const {
    return m_path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}

QStringList ProductionRecord::columns() {
    return {QStringLiteral("time"),     QStringLiteral("station"),
            QStringLiteral("link"),     QStringLiteral("serial"),
            QStringLiteral("type"),     QStringLiteral("command"),
            QStringLiteral("set_file"), QStringLiteral("set_file_sha256"),
            QStringLiteral("result"),   QStringLiteral("verified_bytes"),
            QStringLiteral("seconds"),  QStringLiteral("reason")};
}

QString ProductionRecord::resultWord(int status, bool diff) {
    // In a diff row any status but Same or Different is "trouble"; elsewhere any status not listed
    // below is "failed".
    if (diff)
        return status == Same        ? QStringLiteral("same")
               : status == Different ? QStringLiteral("different")
                                     : QStringLiteral("trouble");
    switch (status) {
    case Done:
        return QStringLiteral("done");
    case BadInput:
        return QStringLiteral("bad input");
    case VerifyFailed:
        return QStringLiteral("verify failed");
    case OutcomeUnknown:
        return QStringLiteral("unknown");
    default:
        return QStringLiteral("failed");
    }
}

bool ProductionRecord::check(QString* why) const {
    return write({}, why, true);
}

bool ProductionRecord::append(const MeterRun& run, const QString& command, QString* why) const {
    // Must stay in the order of columns(): write pairs them by index and reads verified_bytes and
    // seconds at 9 and 10. Seconds keep three decimals, so 1234 ms becomes "1.234".
    const QStringList fields{run.started.toString(Qt::ISODateWithMs),
                             QSysInfo::machineHostName(),
                             run.link,
                             run.serial,
                             run.type,
                             command,
                             run.setFile,
                             sha256Of(run.setFile),
                             resultWord(run.status, command == QLatin1String("diff")),
                             QString::number(run.verifiedBytes),
                             QString::number(double(run.elapsedMs) / 1000.0, 'f', 3),
                             run.reason};
    return write(fields, why, false);
}

bool ProductionRecord::write(const QStringList& fields, QString* why, bool checkOnly) const {
    // The mutex comes first, so this process's threads try the lock file one at a time; the lock
    // file keeps other calls out.
    const std::lock_guard turn(processTurn());
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // After LockWaitMs this gives up with why rather than writing without the lock.
    if (!lock.tryLock(LockWaitMs)) {
        *why = QStringLiteral("%1 is locked by another call").arg(m_path);
        return false;
    }
    values::CsvFile file;
    // CSV is opened against columns(), JSON lines with none; an open that fails makes both append
    // and check fail.
    const bool opened = csv() ? file.open(m_path, columns(), values::CsvFile::Mode::Append)
                              : file.open(m_path, {}, values::CsvFile::Mode::AppendLines);
    bool written = opened;
    // A check stops here: opening was enough to show the file takes rows.
    if (opened && !checkOnly) {
        if (csv()) {
            written = file.row(fields);
        } else {
            QJsonObject row;
            const QStringList names = columns();
            for (qsizetype i = 0; i < names.size(); ++i)
                row.insert(names[i], fields[i]);
            // Overwrites the text forms inserted above, so these two are JSON numbers.
            row.insert(QStringLiteral("verified_bytes"), fields[9].toLongLong());
            row.insert(QStringLiteral("seconds"), fields[10].toDouble());
            written = file.textLine(QJsonDocument(row).toJson(QJsonDocument::Compact));
        }
    }
    // file.error() gives the reason both for a failed open and for a failed row.
    if (!written)
        *why = QStringLiteral("Couldn't add to the record %1: %2").arg(m_path, file.error());
    file.close();
    return written;
}

} // namespace orvo::cli

#pragma once

#include "comm/connection_router.h"
#include "setfile/upload_report.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace orvo {

class BulkLink;
struct SetFileImage;
struct UploadRun;

// A meter's set files: saves the EEPROM bytes of the variables plug-ins asked
// to have saved, writes the backup made when a meter is first seen, and
// uploads a set file into the meter. Bytes come from the router's image.
class clsSetFile : public QObject {
    Q_OBJECT

public:
    // Errors raised by OpenFile.
    static constexpr int UploadError = 100;
    static QString uploadSource() { return QStringLiteral("Upload SetFile"); }

    explicit clsSetFile(QObject* parent = nullptr);

    // Keeps an EEPROM memory-map variable (read by name: Address, Size, RAM)
    // for SaveToFile; RAM variables and a second one at an address already
    // kept are ignored.
    Q_INVOKABLE void AddVarible(QObject* O);
    // Writes the saved variables and the type identification; tells the user
    // when that fails, and when no variable was handed in to be saved.
    Q_INVOKABLE void SaveToFile(const QString& File);
    // Uploads a set file (see upload): false when it has no data section.
    Q_INVOKABLE bool OpenFile(const QString& File);
    // Writes the backup of the listed 16-byte blocks; failures go to the
    // router's log only.
    Q_INVOKABLE void CreateBackup(const QString& File, const QList<qint32>& Addresses, qint32 Size);
    Q_INVOKABLE void ConnectionRouter(orvo::clsConnectionRouter* c) { m_router = c; }

    // Not part of the contract.

    // Uploads a set file and reads every page written back into the router's
    // image, comparing it with what was written. The meter's serial number
    // (EEPROM 8..11) is never overwritten by another one from the file.
    // Raises orvo::Error (UploadError, "Upload SetFile") when the meter cannot
    // be read or is of another type. A write that fails ends the upload and
    // is in the report, with what the meter holds as far as a read-back
    // tells (OpenFile raises it).
    UploadReport upload(const QString& File);
    // The same without waiting: the plan is made (and refused, raising as
    // upload does) at once, the writes and the read-back run on the link
    // thread, and the report is whole once the router's bulkEnded comes;
    // bulkProgress tells the pages written so far. Raises when the link is
    // busy.
    std::shared_ptr<const UploadReport> startUpload(const QString& File);
    // The failure of an upload stopped because the program closed.
    static QString stoppedText();
    // The pages the first count runs reach.
    static int pageCount(const std::vector<UploadRun>& runs, std::size_t count);
    // What upload would write (the runs, the serial number kept), refused as
    // upload refuses it, without writing anything.
    UploadReport uploadPlan(const QString& File) const;
    // Whether the backup at a path can stand for the blocks CreateBackup
    // would write for the same addresses and size.
    struct BackupCheck {
        enum class State { Usable, Missing, Unusable };
        State state = State::Missing;
        QString why; // for Unusable: it cannot be read back, or leaves a block out
    };
    BackupCheck checkBackup(const QString& File, const QList<qint32>& Addresses, qint32 Size) const;
    // Renames an unusable backup to File + ".damaged-<date>-<time>" (never
    // deleting it), so that a new one can be made, and logs it; the new name,
    // or empty (logged too) when it could not be moved.
    QString setBackupAside(const QString& File, const QString& why) const;

    struct SavedVariable {
        qint32 address = 0;
        int size = 0;
    };
    const std::vector<SavedVariable>& savedVariables() const { return m_saved; }
    // The serial number of the meter in the router's image ("0012D687"), for
    // the log; says so when it cannot be read.
    static QString meterSerial(const clsConnectionRouter* router);
    clsConnectionRouter* connectionRouter() const { return m_router; }

private:
    std::optional<SetFileImage> saveImage(QString* why) const;
    std::optional<SetFileImage> backupImage(const QString& file, const QList<qint32>& addresses,
                                            qint32 size, QString* why) const;
    QByteArray meterIdentification() const;
    static void writeRuns(BulkLink& link, UploadReport& report);
    static bool meterHolds(BulkLink& link, const UploadRun& run);
    static bool newPage(const std::vector<UploadRun>& runs, std::size_t i);
    static void readBack(BulkLink& link, const std::vector<UploadRun>& runs, UploadReport& report);

    void log(const QString& message) const;

    std::vector<SavedVariable> m_saved;
    QPointer<clsConnectionRouter> m_router;
};

} // namespace orvo

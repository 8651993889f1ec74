#pragma once

#include "comm/description_failure.h"
#include "comm/meter_type_id.h"
#include "pontis/link/pontis_reply.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace orvo {

class clsConnectionRouter;
class clsDefinitionFile;
class clsMeter;

// One meter, identified and described: the identification read at RAM 44,
// the Type and MemMap files it names (each falling back to its standard
// file), the image sized from them, the blocks its backup keeps, and the
// words for a failed link. The window and orvo-cli both go through it, so
// that what one refuses the other refuses too.
//
// It holds no global state and touches no widget: each thread may have its
// own, with its own router and meter. The router is not needed to describe a
// set file's meter; the meter object is not owned (the plug-in handler owns
// the window's).
class MeterSession {
public:
    // How one try at the identification ended.
    struct Identification {
        enum class State { Failed, NotReady, Identified };
        State state = State::Failed;
        PontisReply reply; // Failed: why
        MeterTypeId id;    // Identified: what
    };

    // programFolder holds Definitions/; router may be null.
    MeterSession(QString programFolder, clsConnectionRouter* router);
    ~MeterSession();
    MeterSession(const MeterSession&) = delete;
    MeterSession& operator=(const MeterSession&) = delete;

    // The Meter file of a meter type (the name taken whole, trailing blanks
    // included) and the standard file read when it is missing.
    QString meterFile(const QString& meterName) const;
    QString meterStdFile() const;
    // Reads the Meter file into meter, which the session then describes.
    void loadMeterFile(clsMeter& meter, const QString& meterName);
    // Names the Meter file read when something loaded it and failed.
    DescriptionFailure meterFileFailure(const QString& meterName, const QString& reason) const;
    void setMeter(clsMeter* meter);
    clsMeter* meter() const;

    // One read of RAM 44 to 47, into a 128-byte RAM image and no EEPROM. A
    // meter that reports memory map 0 is not ready yet: try again later.
    Identification readIdentification();
    // The identification a set file carries in its EEPROM bytes 12 to 15;
    // nothing when its image is shorter.
    static std::optional<MeterTypeId> setFileTypeId(const QByteArray& eeprom);
    // Loads the Type and MemMap files of id into the meter; needs no link.
    void describe(const MeterTypeId& id);
    // Sizes the router's image from the description (OverrideEEPROMSize of
    // the MemMap file when larger than the Type file's EEPROM size).
    void sizeImage();

    MeterTypeId typeId() const { return m_typeId; }
    // The files read, standard files where they stood in.
    const QString& typeFile() const { return m_typeFile; }
    const QString& memMapFileName() const { return m_memMapFileName; }
    std::shared_ptr<clsDefinitionFile> memMapFile() const { return m_memMapFile; }

    // The backup: the EEPROM blocks of "SaveToBackupSetFile" (16 bytes each),
    // the pages they cover, and "SetFileSize" (0 when not a number).
    bool keepsBackup() const;
    QList<qint32> backupBlocks() const;
    QList<qint32> backupPages() const;
    qint32 setFileSize() const;
    // Registers the pages of the backup blocks as one-shot reads; false when
    // the meter keeps no backup.
    bool registerBackupPages();

    // A row of the Type file's function tables (EnabledFunctions,
    // EnabledBits) that no value can be read by: the file and the reason,
    // which names the row.
    DescriptionFailure functionRowFailure(const QString& reason) const;

    // The meter's identity (EEPROM 8 to 11) as text, the folder of the
    // backups in a data folder, and a meter's backup there.
    static QString identityText(const QByteArray& identity);
    static QString backupFolder(const QString& dataFolder);
    static QString backupPath(const QString& backupFolder, const QByteArray& identity);
    // A first identity byte of 1 marks a prototype.
    static bool isPrototype(const QByteArray& identity);

    // What a failed request means to the user: the lost interface, the
    // silent meter, or the reply's own words.
    static QString failureText(const PontisReply& reply);

private:
    std::shared_ptr<clsDefinitionFile> load(const QString& kind, const QString& number,
                                            QString* read) const;
    QString definitionPath(const QString& name) const;
    void loadDescription(const MeterTypeId& id);

    QString m_programFolder;
    QPointer<clsConnectionRouter> m_router;
    QPointer<clsMeter> m_meter;
    MeterTypeId m_typeId;
    QString m_typeFile;
    QString m_memMapFileName;
    std::shared_ptr<clsDefinitionFile> m_memMapFile;
};

} // namespace orvo

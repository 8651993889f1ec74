#pragma once

#include "cli_variable.h"
#include "comm/connection_router.h"
#include "comm/meter_session.h"
#include "meter_description/meter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvo::cli {

class CliSession;

struct SessionOptions {
    QString link;      // a serial device instead of what pontis.ini names
    QString meterName; // a line of config/Meters.lst; empty: the first
    // Called once the meter is identified and described, before the command
    // works on it; may end the command with a failure.
    std::function<void(CliSession&)> identified;
};

// One meter reached from a command: the router on the link pontis.ini
// describes, and the meter identified and described by the window's own
// MeterSession. What is the command line's alone stays here: choosing the
// meter by name, waking it, waiting for its identification, the variables by
// name and whole images read through the read cycle. A description that
// fails ends the command naming its file.
class CliSession {
public:
    explicit CliSession(SessionOptions options);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Loads the Meter file only: enough for set-file work without a meter.
    void loadMeterFile();
    // Wakes the meter, reads its identification and loads its definitions.
    void connect();
    // Loads the Type and MemMap files of a type (also from a set file's bytes).
    void loadDefinitions(const MeterTypeId& id);

    const QString& meterName() const { return m_meterName; }
    qint32 typeNumber() const { return m_session.typeId().typeNumber; }
    int memMapNumber() const { return m_session.typeId().memMapNumber; }
    clsConnectionRouter& router() { return *m_router; }
    clsMeter& meter() { return *m_meter; }

    // The variables the meter offers, disabled functions left out.
    const std::vector<CliVariable>& variables();
    // A variable by name, memory-map name or a bit's own name, without regard
    // to case or by the start of one name; a bad-input failure naming the
    // nearest one when there is none, or the candidates when several fit.
    const CliVariable& variable(const QString& name);

    // The bytes, or a meter failure.
    QByteArray readBytes(qint32 address, int length, bool ram);
    // The bytes, or nothing with *why in the window's words.
    std::optional<QByteArray> tryReadBytes(qint32 address, int length, bool ram, QString* why);
    QByteArray serialNumber();
    // The window's first-contact backup of this meter.
    QString backupPath();
    // The EEPROM blocks the backup keeps, the pages they cover and the
    // set-file size it has.
    QList<qint32> backupAddresses() const { return m_session.backupBlocks(); }
    QList<qint32> backupPages() const { return m_session.backupPages(); }
    qint32 setFileSize() const { return m_session.setFileSize(); }
    // Reads pages into the router's image through its read cycle, as the
    // window does; progress is called with pages done and pages in all.
    void fillImage(const QList<qint32>& pages, bool ram,
                   const std::function<void(qint64, qint64)>& progress = {});

private:
    QString chooseMeterName() const;
    void openLink();
    void wake();
    void identify();

    SessionOptions m_options;
    QString m_meterName;
    std::unique_ptr<clsConnectionRouter> m_router;
    std::unique_ptr<clsMeter> m_meter;
    MeterSession m_session;
    bool m_awake = false;
    bool m_listed = false;
    std::vector<CliVariable> m_variables;
};

} // namespace orvo::cli

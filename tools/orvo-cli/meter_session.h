#pragma once

#include "cli_variable.h"
#include "comm/connection_router.h"
#include "meter_description/meter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvo {
class clsDefinitionFile;
}

namespace orvo::cli {

struct SessionOptions {
    QString link;      // a serial device instead of what pontis.ini names
    QString meterName; // a line of config/Meters.lst; empty: the first
};

// One meter reached the way the window reaches it: the router on the link
// pontis.ini describes, the Meter file of the chosen meter, then the Type and
// MemMap files of the type the meter reports, in the window's order.
class MeterSession {
public:
    explicit MeterSession(SessionOptions options);
    ~MeterSession();
    MeterSession(const MeterSession&) = delete;
    MeterSession& operator=(const MeterSession&) = delete;

    // Loads the Meter file only: enough for set-file work without a meter.
    void loadMeterFile();
    // Wakes the meter, reads its identification and loads its definitions.
    void connect();
    // Loads the Type and MemMap files of a type (also from a set file's bytes).
    void loadDefinitions(qint32 typeNumber, int memMapNumber);

    const QString& meterName() const { return m_meterName; }
    qint32 typeNumber() const { return m_typeNumber; }
    int memMapNumber() const { return m_memMapNumber; }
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
    // The EEPROM blocks the backup keeps and the set-file size it has.
    QList<qint32> backupAddresses() const;
    qint32 setFileSize() const;
    // Reads pages into the router's image through its read cycle, as the
    // window does; progress is called with pages done and pages in all.
    void fillImage(const QList<qint32>& pages, bool ram,
                   const std::function<void(qint64, qint64)>& progress = {});

    // The window's words for a link failure.
    static QString failureText(const PontisReply& reply);

private:
    QString programPath(const QString& relative) const;
    QString chooseMeterName() const;
    void openLink();
    void wake();
    void readIdentification();
    void sizeImage();

    SessionOptions m_options;
    QString m_meterName;
    std::unique_ptr<clsConnectionRouter> m_router;
    std::unique_ptr<clsMeter> m_meter;
    std::shared_ptr<clsDefinitionFile> m_memMapFile;
    qint32 m_typeNumber = 0;
    int m_memMapNumber = 0;
    bool m_awake = false;
    bool m_listed = false;
    std::vector<CliVariable> m_variables;
};

} // namespace orvo::cli

#pragma once

#include "pontis/pontis_link.h"
#include "pontis/pontis_reply.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <memory>

namespace orvo {

class MainLog;

// The one gateway between the program and the meter: owns the link, keeps an
// image of the meter's RAM and EEPROM, serves reads from it, passes direct
// reads and writes to the link and runs the read cycle. Plug-ins call its
// members by name.
class clsConnectionRouter : public QObject {
    Q_OBJECT

public:
    explicit clsConnectionRouter(QObject* parent = nullptr);
    ~clsConnectionRouter() override;

    Q_INVOKABLE orvo::PontisReply ChangePowerMode(qint16 Index);
    Q_INVOKABLE void Disconnect();
    Q_INVOKABLE qint32 EEPROMSize() const { return m_eepromSize; }
    Q_INVOKABLE orvo::PontisReply getDataFromMeter(qint32 Address, qint16 Length, bool RAM) const;
    Q_INVOKABLE void KillMe();
    Q_INVOKABLE orvo::PontisReply PersistantRead(qint32 Address, bool RAM);
    Q_INVOKABLE orvo::PontisReply PersistantWrite(qint32 address, const QByteArray& data, bool RAM);
    Q_INVOKABLE void PluginHandler(QObject* ph) { m_pluginHandler = ph; }
    Q_INVOKABLE qint32 RAMSize() const { return m_ramSize; }
    Q_INVOKABLE orvo::PontisReply ReadData(qint32 Address, quint8 Length, bool FromRAM);
    Q_INVOKABLE void RemovePlugins();
    Q_INVOKABLE void RegisterQueuedWrite(qint32 address, const QByteArray& data, bool RAM,
                                         QObject* owner);
    Q_INVOKABLE void RegisterRead(qint32 Page, bool RAM, QObject* Caller, qint32 Freq);
    Q_INVOKABLE void setMemSize(qint32 RAM, qint32 EEPROM);
    Q_INVOKABLE bool Updating() const { return m_updating; }
    Q_INVOKABLE orvo::PontisReply UpdateMemoryEvent(bool keepAlive);
    Q_INVOKABLE qint16 UpdateStackCount() const;
    Q_INVOKABLE orvo::PontisReply WriteData(qint32 address, const QByteArray& data, bool RAM);
    Q_INVOKABLE QString Test() const;

    // Not part of the contract: wiring by the program and its tests.
    void setLog(MainLog* log) { m_log = log; }
    MainLog* log() const { return m_log; }
    QObject* pluginHandler() const { return m_pluginHandler; }
    // Null after KillMe.
    PontisLink* link() const { return m_link.get(); }
    bool served() const { return m_served; }
    bool retryLogging() const { return m_retryLogging; }
    void setRetryLogging(bool on) { m_retryLogging = on; }
    const QByteArray& ramImage() const { return m_ram; }
    const QByteArray& eepromImage() const { return m_eeprom; }

    // A link that keeps asking for repeats ends after this many.
    static constexpr int MaxRepeatRequests = 100;
    static constexpr int MaxReadFailures = 5;
    static constexpr int MaxWriteAttempts = 2;

private:
    static QByteArray addressBytes(qint32 address);
    static PontisReply closedReply();
    void logRetry(int failures, const PontisReply& reply) const;

    std::unique_ptr<PontisLink> m_link;
    QByteArray m_ram;
    QByteArray m_eeprom;
    bool m_updating = false;
    QPointer<QObject> m_pluginHandler;
    bool m_served = false;
    bool m_writeInProgress = false;
    bool m_cycleReading = false;
    qint32 m_eepromSize = 0;
    qint32 m_ramSize = 0;
    bool m_retryLogging = true;
    MainLog* m_log = nullptr;
};

} // namespace orvo

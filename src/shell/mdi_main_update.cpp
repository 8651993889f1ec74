// The main window: the update timer (identification, backup, read cycle) and
// the connection watchdog.
#include "shell/mdi_main.h"

#include "comm/connection_router.h"
#include "comm/meter_session.h"
#include "meter_description/memory_location.h"
#include "meter_description/meter.h"
#include "platform/message_box.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "setfile/set_file.h"
#include "shell/frm_con_hlp.h"
#include "shell/status_panel.h"

#include <utility>

namespace orvo {

namespace {
constexpr int WatchdogInterval = 2500;
constexpr int PauseInterval = 375;
constexpr int CycleInterval = 500;
} // namespace

void mdiMain::tmrUpdateMem_Timer() {
    if (m_closing)
        return;
    clsConnectionRouter* router = connectionRouter();
    if (router->Updating())
        return;
    if (m_openFile) {
        setFileCycle();
        return;
    }
    if (m_pause) {
        m_pause = false;
        m_tmrUpdateMem->setInterval(CycleInterval);
        return;
    }
    startCycle(CycleFor::Tick, m_tmrError->isActive());
}

// None while one runs: its end is still to be acted on.
void mdiMain::startCycle(CycleFor use, bool keepAlive) {
    clsConnectionRouter* router = connectionRouter();
    if (router->Updating())
        return;
    // It may end at once, when it has nothing to ask the meter.
    m_cycleFor = use;
    router->startCycle(keepAlive);
}

// A cycle in flight ends after the request on the wire, and nothing acts on
// its reply: the connection it belonged to is ending.
void mdiMain::settleCycle() {
    m_cycleFor = CycleFor::Nothing;
    if (m_router)
        m_router->settleCycle();
}

void mdiMain::cycleEnded(const PontisReply& reply) {
    const CycleFor use = std::exchange(m_cycleFor, CycleFor::Nothing);
    if (m_closing)
        return;
    if (use == CycleFor::Tick)
        tickEnded(reply);
    else if (use == CycleFor::Backup)
        backupCycleEnded();
}

void mdiMain::tickEnded(const PontisReply& reply) {
    clsConnectionRouter* router = connectionRouter();
    if (reply.isErrorFlagged()) {
        cycleFailed(reply);
        return;
    }
    m_tmrError->stop();
    setStatePanel(QStringLiteral("Connected"), QStringLiteral("\\Graphic\\ok.ico"));
    m_mnuConnect->setEnabled(true);
    setSetFileMenus(true);
    if (!m_connected) {
        identify();
        return;
    }
    if (!m_backupReady) {
        if (router->UpdateStackCount() == 0) {
            m_backupReady = true;
            CheckMeterIdentity();
            ShowPluginTabs();
        }
        return;
    }
    pluginHandler()->UpdatePlugins(false);
}

void mdiMain::cycleFailed(const PontisReply& reply) {
    const int pagesRead = reply.data().isEmpty() ? 0 : static_cast<quint8>(reply.data()[0]);
    log(QStringLiteral("Read cycle aborted because of error(") + reply.errorString() +
        QStringLiteral("). Pages Read: ") + QString::number(pagesRead));
    m_tmrUpdateMem->setInterval(PauseInterval);
    m_pause = true;
    setStatePanel(QStringLiteral("Error: ") + reply.errorString(),
                  QStringLiteral("\\Graphic\\err.ico"));
    if (!m_tmrError->isActive())
        armWatchdog(reply);
}

void mdiMain::armWatchdog(const PontisReply& reply) {
    m_tmrError->setInterval(WatchdogInterval);
    m_tmrError->start();
    m_lastReply = reply;
}

void mdiMain::identify() {
    const MeterSession::Identification id = m_session->readIdentification();
    using State = MeterSession::Identification::State;
    if (id.state == State::Failed) {
        if (!m_tmrError->isActive())
            armWatchdog(id.reply);
        return;
    }
    if (id.state == State::NotReady)
        return;
    m_connected = true;
    if (!describeMeter(id.id))
        return;
    if (!m_session->registerBackupPages())
        m_backupReady = true;
    // The pages of the backup are read as the window goes on.
    startCycle(CycleFor::Backup, false);
}

void mdiMain::backupCycleEnded() {
    if (connectionRouter()->UpdateStackCount() == 0) {
        m_backupReady = true;
        if (meter() && meter()->EEPROMSize() > 0)
            CheckMeterIdentity();
        ShowPluginTabs();
    }
}

// Loads the Type and MemMap files and sizes the image from them. A file that
// does not describe a meter ends the connection with one message instead of
// reaching the event loop as an error.
bool mdiMain::describeMeter(const MeterTypeId& id) {
    try {
        m_session->describe(id);
        m_session->sizeImage();
        return true;
    } catch (const DescriptionFailure& e) {
        disconnectMeter();
        m_mnuConnect->setEnabled(true);
        descriptionFailed(e);
        return false;
    }
}

void mdiMain::CheckMeterIdentity() {
    const PontisReply reply = connectionRouter()->getDataFromMeter(8, 4, false);
    if (reply.isErrorFlagged()) {
        armWatchdog(reply);
        return;
    }
    const QByteArray b = reply.data();
    if (b.size() < 4)
        return;
    if (MeterSession::isPrototype(b))
        platform::showMessage(
            QStringLiteral("Warning!\r\nThis meter is a prototype.\r\nThis means that some "
                           "functions may not yet\r\nwork correctly and that some functions may "
                           "be removed and/or added in the final version.\r\n\r\nPlease report "
                           "all problems to customer support at Norvane."),
            QStringLiteral("Warning - This meter is a prototype"), platform::MessageButtons::Ok,
            platform::MessageIcon::Warning);
    createBackup(MeterSession::backupPath(m_backupFolder, b));
}

// Made once per meter; made again when the one there cannot be read back or
// leaves out a block this description keeps (a backup made from a damaged
// description, or one a crash cut): that one is set aside, never deleted.
void mdiMain::createBackup(const QString& path) {
    const qint32 size = m_session->setFileSize();
    if (!m_session->keepsBackup() || !m_setFile || size <= 0)
        return;
    const QList<qint32> blocks = m_session->backupBlocks();
    const clsSetFile::BackupCheck check = m_setFile->checkBackup(path, blocks, size);
    if (check.state == clsSetFile::BackupCheck::State::Usable)
        return;
    if (check.state == clsSetFile::BackupCheck::State::Unusable &&
        m_setFile->setBackupAside(path, check.why).isEmpty())
        return;
    m_setFile->CreateBackup(path, blocks, size);
}

// The changes the meter may or may not hold, by the names the tabs show:
// the log names them too, but the user looks at the box.
QString mdiMain::unconfirmedWritesText(const std::vector<clsQueuedWrite>& writes) const {
    if (writes.empty())
        return QString();
    const auto memMap = m_session ? m_session->memMapFile() : nullptr;
    QStringList names;
    for (const clsQueuedWrite& w : writes) {
        const QString name = nameOfAddress(memMap.get(), w.Address(), w.RAM());
        if (!names.contains(name))
            names << name;
    }
    const qsizetype n = qsizetype(writes.size());
    return QStringLiteral("\n%1 setting change%2 not confirmed: %3")
        .arg(n)
        .arg(n == 1 ? QStringLiteral(" was") : QStringLiteral("s were"))
        .arg(names.join(QStringLiteral(", ")));
}

QString mdiMain::meterSerial() const {
    return clsSetFile::meterSerial(m_router.get());
}

void mdiMain::logConnected() {
    const PontisLink* link = m_router ? m_router->link() : nullptr;
    const MeterTypeId typeId = m_session ? m_session->typeId() : MeterTypeId();
    log(QStringLiteral("Connected to meter %1 (type %2, memory map %3), serial number %4, "
                       "through %5")
            .arg(m_meterName)
            .arg(typeId.typeNumber)
            .arg(typeId.memMapNumber)
            .arg(meterSerial(), link ? link->description() : QStringLiteral("no link")));
    m_meterInLog = true;
}

QString mdiMain::watchdogMessage() const {
    return MeterSession::failureText(m_lastReply);
}

void mdiMain::tmrError_Timer() {
    m_tmrError->stop();
    // An upload ends on its own, and tells; a cycle that fails after it
    // arms the watchdog again.
    if (m_upload)
        return;
    m_tmrUpdateMem->stop();
    if (!m_lastReply.isErrorFlagged() || m_closing)
        return;
    // The connection ends here: its settling timer ends with it.
    stopConnectionTimers();
    showDisconnected();
    m_mnuConnect->setText(QStringLiteral("&Connect"));
    m_mnuConnect->setEnabled(true);
    setSetFileMenus(false);
    m_setFile.reset();
    const QString message = watchdogMessage();
    // The reason behind the message, which a flag alone does not name.
    const QString reason = m_lastReply.errorString();
    m_meterInLog = false;
    log(QStringLiteral("Lost the connection to meter ") + meterSerial() + QStringLiteral(": ") +
        message +
        (reason.isEmpty() || message.contains(reason) ? QString()
                                                      : QStringLiteral(" (") + reason + u')'));
    clsConnectionRouter* router = connectionRouter();
    platform::showMessage(message + unconfirmedWritesText(router->pendingWrites()));
    router->ChangePowerMode(0);
    router->Disconnect();
    pluginHandler()->KillMeterSpec();
    m_connected = false;
    hideTabForm();
    showConHlp(0);
    // Their owners are told while they still live.
    router->endQueuedWrites(message);
    pluginHandler()->KillMe();
    router->RemovePlugins();
}

} // namespace orvo

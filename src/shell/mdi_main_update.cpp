// The main window: the update timer (identification, backup, read cycle) and
// the connection watchdog.
#include "shell/mdi_main.h"

#include "comm/connection_router.h"
#include "meter_description/address_space.h"
#include "meter_description/definition_file.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_value.h"
#include "meter_description/definition_var.h"
#include "meter_description/defintion_file_loader.h"
#include "meter_description/memory_location.h"
#include "meter_description/meter.h"
#include "meter_description/window_api.h"
#include "platform/error.h"
#include "platform/message_box.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "setfile/set_file.h"
#include "setfile/upload_report.h"
#include "shell/frm_con_hlp.h"
#include "shell/status_panel.h"

#include <algorithm>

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
    const PontisReply reply = router->UpdateMemoryEvent(m_tmrError->isActive());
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
    clsConnectionRouter* router = connectionRouter();
    router->setMemSize(128, 0);
    const PontisReply reply = router->ReadData(44, 4, true);
    if (reply.isErrorFlagged() || reply.data().size() < 4) {
        if (!m_tmrError->isActive())
            armWatchdog(reply.isErrorFlagged()
                            ? reply
                            : PontisReply::failure(0, QStringLiteral("Short identification")));
        return;
    }
    const QByteArray id = reply.data();
    if (id[3] == 0)
        return;
    m_connected = true;
    const qint32 typeNumber = BytesToLong(id.left(3));
    m_typeNumber = typeNumber;
    m_memMapNumber = static_cast<quint8>(id[3]);
    if (!describeMeter(typeNumber, m_memMapNumber))
        return;
    registerBackupPages();
    router->UpdateMemoryEvent(false);
    if (router->UpdateStackCount() == 0) {
        m_backupReady = true;
        if (meter() && meter()->EEPROMSize() > 0)
            CheckMeterIdentity();
        ShowPluginTabs();
    }
}

// Loads the Type and MemMap files and sizes the image from them. A file that
// does not describe a meter ends the connection with one message instead of
// reaching the event loop as an error.
bool mdiMain::describeMeter(qint32 typeNumber, int memMapNumber) {
    try {
        loadMeterDefinitions(typeNumber, memMapNumber);
        sizeImage();
        return true;
    } catch (const Error& e) {
        const QString file = m_describing;
        disconnectMeter();
        m_mnuConnect->setEnabled(true);
        descriptionFailed(file, e.description());
        return false;
    }
}

namespace {

// Loads one definition file; read names the file actually read (the
// standard one when the numbered one is missing). A file that cannot be
// read, or is damaged, raises: the connect ends with one message.
std::shared_ptr<clsDefinitionFile> loadDefinition(const QString& fileName, const QString& stdName,
                                                  QString* read) {
    clsDefintionFileLoader loader;
    loader.setFileName(fileName);
    loader.setStdFileName(stdName);
    loader.setQuiet(true);
    *read = fileName;
    loader.LoadFile();
    *read = loader.FileName();
    loader.raiseFailure();
    return loader.definitionFile();
}

} // namespace

void mdiMain::loadMeterDefinitions(qint32 typeNumber, int memMapNumber) {
    clsMeter* m = meter();
    if (!m)
        return;
    const QString defs = QStringLiteral("\\Definitions\\");
    m->setMeterType(loadDefinition(programPath(defs + QStringLiteral("Type%1.def").arg(typeNumber)),
                                   programPath(defs + QStringLiteral("TypeStd.def")),
                                   &m_describing));
    const QString typeFile = m_describing;
    m_memMapFile =
        loadDefinition(programPath(defs + QStringLiteral("MemMap%1.def").arg(memMapNumber)),
                       programPath(defs + QStringLiteral("MemMapStd.def")), &m_describing);
    if (m_memMapFile)
        requireMemMapAddresses(*m_memMapFile);
    m->setMemMap(m_memMapFile);
    m_memMapName = m_describing;
    m_describing = typeFile; // the sizes come from the Type file
}

void mdiMain::sizeImage() {
    clsMeter* m = meter();
    if (!m)
        return;
    const qint32 ram = m->RAMSize();
    qint32 eeprom = m->EEPROMSize();
    if (m_memMapFile) {
        try {
            const qint32 override =
                valueToLong(m_memMapFile->getValue(QStringLiteral("OverrideEEPROMSize")));
            if (override > eeprom) {
                eeprom = override;
                m_describing = m_memMapName;
            }
        } catch (const Error&) {
            // Not a number: the meter's own size stands.
        }
    }
    // Addresses reach the meter as two bytes: a larger image is no meter's.
    if (ram > MeterAddressSpace || eeprom > MeterAddressSpace)
        throw Error(errnum::InvalidArgument, QStringLiteral("mdiMain"),
                    QStringLiteral("a memory of %1 bytes is beyond the %2 bytes an address reaches")
                        .arg(std::max(ram, eeprom))
                        .arg(MeterAddressSpace));
    connectionRouter()->setMemSize(ram, eeprom);
}

void mdiMain::registerBackupPages() {
    const auto table = meter() ? meter()->table(QStringLiteral("SaveToBackupSetFile")) : nullptr;
    if (!table) {
        m_backupReady = true;
        return;
    }
    for (const qint32 address : table->rowAddresses())
        if (address >= 0)
            connectionRouter()->RegisterRead(address / 16, false, nullptr, 0);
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
    if (static_cast<quint8>(b[0]) == 1)
        platform::showMessage(
            QStringLiteral("Warning!\r\nThis meter is a prototype.\r\nThis means that some "
                           "functions may not yet\r\nwork correctly and that some functions may "
                           "be removed and/or added in the final version.\r\n\r\nPlease report "
                           "all problems to customer support at Norvane."),
            QStringLiteral("Warning - This meter is a prototype"), platform::MessageButtons::Ok,
            platform::MessageIcon::Warning);
    createBackup(m_backupFolder + identityText(b) + QStringLiteral(".set"));
}

// Made once per meter; made again when the one there cannot be read back or
// leaves out a block this description keeps (a backup made from a damaged
// description, or one a crash cut): that one is set aside, never deleted.
void mdiMain::createBackup(const QString& path) {
    clsMeter* m = meter();
    const auto table = m ? m->table(QStringLiteral("SaveToBackupSetFile")) : nullptr;
    if (!table || !m_setFile)
        return;
    qint32 size = 0;
    try {
        size = valueToLong(m->GetConstant(QStringLiteral("SetFileSize")));
    } catch (const Error&) {
        return;
    }
    if (size <= 0)
        return;
    const QList<qint32> blocks = table->rowAddresses();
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
    QStringList names;
    for (const clsQueuedWrite& w : writes) {
        const QString name = nameOfAddress(m_memMapFile.get(), w.Address(), w.RAM());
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
    log(QStringLiteral("Connected to meter %1 (type %2, memory map %3), serial number %4, "
                       "through %5")
            .arg(m_meterName)
            .arg(m_typeNumber)
            .arg(m_memMapNumber)
            .arg(meterSerial(), link ? link->description() : QStringLiteral("no link")));
    m_meterInLog = true;
}

QString mdiMain::watchdogMessage() const {
    if (m_lastReply.InterfaceLost())
        return QStringLiteral("Lost connection to ORVO interface");
    if (m_lastReply.MeterSilent())
        return QStringLiteral("Lost connection to meter");
    if (m_lastReply.LinkDown())
        return QStringLiteral("Lost connection to ORVO interface");
    return QStringLiteral("Error: ") + m_lastReply.errorString();
}

void mdiMain::tmrError_Timer() {
    m_tmrError->stop();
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

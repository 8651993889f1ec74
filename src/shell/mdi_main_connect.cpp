// The main window: connecting and disconnecting a meter.
#include "shell/mdi_main.h"

#include "comm/connection_router.h"
#include "comm/meter_session.h"
#include "meter_description/meter.h"
#include "platform/error.h"
#include "platform/message_box.h"
#include "platform/user_choices.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "setfile/set_file.h"
#include "shell/frm_con_hlp.h"
#include "shell/frm_connect.h"
#include "shell/status_panel.h"

#include <QDir>

namespace orvo {

clsMeter* mdiMain::meter() const {
    return m_pluginHandler ? qobject_cast<clsMeter*>(m_pluginHandler->MeterSpec()) : nullptr;
}

void mdiMain::mnuConnect_Click() {
    // A meter takes the place of the set file open instead of one.
    if (m_openFile && !closeSetFileView())
        return;
    if (m_connected) {
        disconnectMeter();
        return;
    }
    setEnabled(false);
    // The last dialog is hidden and none of its handlers runs now.
    delete m_connectDialog;
    m_connectDialog =
        new frmConnect(this, programPath(QStringLiteral(".\\config\\Meters.lst")), this);
    // The type chosen last, in this run or in an earlier one.
    qint32 last = m_lastMeterIndex;
    const QString remembered = platform::UserChoices::meterType();
    if (last < 0 && !remembered.isEmpty())
        last = qint32(m_connectDialog->names().indexOf(remembered));
    m_connectDialog->LastMeter(static_cast<qint16>(last));
    m_connectDialog->show();
    m_connectDialog->setEnabled(true);
    m_connected = true;
}

void mdiMain::showDisconnected() {
    setStatePanel(QStringLiteral("Disconnected"), QStringLiteral("\\Graphic\\dis.ico"));
    QDir::setCurrent(m_programFolder);
    clearPlugInPanels();
}

// Every timer of a connection ends with it, and a failure it stored is
// dropped: a tick never acts on a connection other than the one that armed it.
void mdiMain::stopConnectionTimers() {
    settleCycle();
    m_tmrUpdateMem->stop();
    m_tmrConnection->stop();
    m_tmrError->stop();
    m_tmrUpdateMem->setInterval(500);
    m_pause = false;
}

void mdiMain::disconnectMeter() {
    log(QStringLiteral("Disconnected from meter ") + meterSerial());
    m_meterInLog = false;
    stopConnectionTimers();
    m_lastReply = PontisReply();
    m_connected = false;
    showDisconnected();
    setSetFileMenus(false);
    m_mnuConnect->setText(QStringLiteral("&Connect"));
    clsConnectionRouter* router = connectionRouter();
    const PontisReply reply = router->ChangePowerMode(0);
    if (reply.isErrorFlagged())
        log(QStringLiteral("Couldn't ChangePowerMode(0): ") + reply.errorString() +
            QStringLiteral("\r\n"));
    router->Disconnect();
    endPlugins(QStringLiteral("Disconnected"));
    showConHlp(50);
    m_connected = false;
    router->RemovePlugins();
}

// The meter object, the plug-ins and their tab form end; queued writes are
// ended first, so that their owners are told while they still live.
void mdiMain::endPlugins(const QString& reason) {
    pluginHandler()->KillMeterSpec();
    connectionRouter()->endQueuedWrites(reason);
    pluginHandler()->KillMe();
    if (frmTabs* form = tabForm()) {
        form->hide();
        form->PluginHandler(nullptr);
        pluginHandler()->setTabForm(nullptr);
        delete form;
    }
}

void mdiMain::Connect(const QString& MeterName, qint16 Index) {
    if (m_closing)
        return;
    // Nothing armed for an earlier connection may act on this one.
    stopConnectionTimers();
    m_lastReply = PontisReply();
    clearPlugInPanels();
    m_lastMeterIndex = Index;
    m_meterName = MeterName;
    platform::UserChoices::rememberMeterType(MeterName);
    m_backupReady = false;
    if (m_connectDialog)
        m_connectDialog->close();
    setStatePanel(QStringLiteral("Connecting"), QStringLiteral("\\Graphic\\tak.ico"));
    m_mnuConnect->setText(QStringLiteral("&Disconnect"));
    m_mnuConnect->setEnabled(false);
    clsPluginHandler* handler = pluginHandler();
    m_session = std::make_unique<MeterSession>(m_programFolder, connectionRouter());
    try {
        handler->setMeter(m_session->meterFile(MeterName), m_session->meterStdFile());
    } catch (const Error& e) {
        descriptionFailed(m_session->meterFileFailure(MeterName, e.description()));
        handler->KillMeterSpec();
        returnToIdle();
        return;
    }
    m_session->setMeter(meter());
    const qint16 powerMode = meter() ? meter()->PowerMode() : qint16(0);
    // The link reads its settings anew for each connection.
    if (PontisLink* link = connectionRouter()->link())
        link->reviewSettings();
    const PontisReply reply = connectionRouter()->ChangePowerMode(powerMode);
    const QString note = connectionRouter()->link()->takeOpenNote();
    if (!note.isEmpty())
        log(note);
    if (reply.isErrorFlagged()) {
        setStatePanel(QStringLiteral("Error: ") + reply.errorString(),
                      QStringLiteral("\\Graphic\\err.ico"));
        log(QStringLiteral("Couldn't ChangePowerMode(%1): ").arg(powerMode) + reply.DebugString() +
            QStringLiteral("\r\n"));
        // The link's reason goes with the message: the status panel that
        // shows it is reset as soon as the box closes.
        QString text = QStringLiteral("Couldn't connect to ORVO interface");
        if (!reply.errorString().isEmpty())
            text += QStringLiteral("\n") + reply.errorString();
        platform::showMessage(text);
        returnToIdle();
        return;
    }
    m_connected = true;
    showLinkKind(true);
    m_tmrConnection->start();
    m_setFile = std::make_unique<clsSetFile>();
    m_setFile->ConnectionRouter(connectionRouter());
}

// Back to idle after a connect that got no further than the description or
// the power-mode change.
void mdiMain::returnToIdle() {
    m_mnuConnect->setText(QStringLiteral("&Connect"));
    m_mnuConnect->setEnabled(true);
    setStatePanel(QStringLiteral("Disconnected"), QStringLiteral("\\Graphic\\dis.ico"));
    setSetFileMenus(false);
    m_connected = false;
}

// A definition file that is missing or does not describe a meter ends the
// connect with one message; the program itself goes on.
void mdiMain::descriptionFailed(const DescriptionFailure& failure) {
    log(failure.description());
    platform::showMessage(failure.description());
}

void mdiMain::tmrConnection_Timer() {
    if (m_closing)
        return;
    m_connected = false;
    m_tmrUpdateMem->start();
    m_tmrConnection->stop();
    m_tmrError->stop();
}

void mdiMain::ShowPluginTabs() {
    if (m_closing)
        return;
    if (m_conHlp) {
        m_conHlp->hide();
        delete m_conHlp;
    }
    frmTabs* form = loadTabForm();
    form->setParent(m_pbMain);
    form->show();
    form->PluginHandler(pluginHandler());
    form->move(0, 0);
    form->resize(m_pbMain->size());
    form->tabMain()->resize(form->size());
    if (!m_openFile)
        logConnected();
    pluginHandler()->loadPlugins();
    if (m_closing) // the plug-in list closed the program
        return;
    pluginHandler()->UpdatePlugins(false);
}

} // namespace orvo

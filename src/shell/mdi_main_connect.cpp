// The main window: connecting and disconnecting a meter.
#include "shell/mdi_main.h"

#include "comm/connection_router.h"
#include "meter_description/meter.h"
#include "platform/message_box.h"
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
    if (m_connected) {
        disconnectMeter();
        return;
    }
    setEnabled(false);
    delete m_connectDialog;
    m_connectDialog =
        new frmConnect(this, programPath(QStringLiteral(".\\config\\Meters.lst")), this);
    m_connectDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_connectDialog->LastMeter(static_cast<qint16>(m_lastMeterIndex));
    m_connectDialog->show();
    m_connectDialog->setEnabled(true);
    m_connected = true;
}

void mdiMain::showDisconnected() {
    setStatePanel(QStringLiteral("Disconnected"), QStringLiteral("\\Graphic\\dis.ico"));
    QDir::setCurrent(m_programFolder);
    clearPlugInPanels();
}

void mdiMain::disconnectMeter() {
    m_tmrUpdateMem->stop();
    // A watchdog armed by a failed cycle belongs to the connection that ends
    // here: left running it would report it lost and disconnect again.
    m_tmrError->stop();
    m_connected = false;
    showDisconnected();
    setSetFileMenus(false);
    m_mnuConnect->setText(QStringLiteral("Connect"));
    clsConnectionRouter* router = connectionRouter();
    const PontisReply reply = router->ChangePowerMode(0);
    if (reply.isErrorFlagged())
        log(QStringLiteral("Couldn't ChangePowerMode(0): ") + reply.errorString() +
            QStringLiteral("\r\n"));
    router->Disconnect();
    pluginHandler()->KillMeterSpec();
    pluginHandler()->KillMe();
    if (frmTabs* form = tabForm()) {
        form->hide();
        form->PluginHandler(nullptr);
        pluginHandler()->setTabForm(nullptr);
        delete form;
    }
    showConHlp(50);
    m_connected = false;
    router->RemovePlugins();
}

void mdiMain::Connect(const QString& MeterName, qint16 Index) {
    clearPlugInPanels();
    m_lastMeterIndex = Index;
    m_backupReady = false;
    if (m_connectDialog)
        m_connectDialog->close();
    setStatePanel(QStringLiteral("Connecting"), QStringLiteral("\\Graphic\\tak.ico"));
    m_mnuConnect->setText(QStringLiteral("Disconnect"));
    m_mnuConnect->setEnabled(false);
    clsPluginHandler* handler = pluginHandler();
    // The name is taken whole, trailing blanks included.
    handler->setMeter(
        programPath(QStringLiteral("\\Definitions\\Meter") + MeterName + QStringLiteral(".def")),
        programPath(QStringLiteral("\\Definitions\\MeterStd.def")));
    const qint16 powerMode = meter() ? meter()->PowerMode() : qint16(0);
    const PontisReply reply = connectionRouter()->ChangePowerMode(powerMode);
    if (reply.isErrorFlagged()) {
        setStatePanel(QStringLiteral("Error: ") + reply.errorString(),
                      QStringLiteral("\\Graphic\\err.ico"));
        log(QStringLiteral("Couldn't ChangePowerMode(%1): ").arg(powerMode) + reply.DebugString() +
            QStringLiteral("\r\n"));
        platform::showMessage(QStringLiteral("Couldn't connect to ORVO interface"));
        m_mnuConnect->setText(QStringLiteral("Connect"));
        m_mnuConnect->setEnabled(true);
        setStatePanel(QStringLiteral("Disconnected"), QStringLiteral("\\Graphic\\dis.ico"));
        setSetFileMenus(false);
        m_connected = false;
        return;
    }
    m_connected = true;
    m_tmrConnection->start();
    m_setFile = std::make_unique<clsSetFile>();
    m_setFile->ConnectionRouter(connectionRouter());
}

void mdiMain::tmrConnection_Timer() {
    m_connected = false;
    m_tmrUpdateMem->start();
    m_tmrConnection->stop();
    m_tmrError->stop();
}

void mdiMain::ShowPluginTabs() {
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
    pluginHandler()->loadPlugins();
    if (m_unloaded) // the plug-in list closed the program
        return;
    pluginHandler()->UpdatePlugins(false);
}

} // namespace orvo

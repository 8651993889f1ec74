// The main window: set-file commands, help, the update check and About.
#include "shell/mdi_main.h"

#include "comm/connection_router.h"
#include "platform/error.h"
#include "platform/message_box.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "setfile/set_file.h"
#include "shell/desktop_services.h"
#include "shell/frm_about.h"
#include "shell/update_check.h"

#include <QDir>
#include <QFileInfo>

namespace orvo {

namespace {

const QString SetFileFilter = QStringLiteral("Norvane Zentor Setfile (*.set)|*.set");
constexpr int SetFileDialogFlags = 4108;

FileDialogRequest setFileDialog(FileDialogRequest::Kind kind, const QString& title) {
    return FileDialogRequest{kind, title, SetFileFilter, 1, SetFileDialogFlags};
}

} // namespace

void mdiMain::mnuSave_Click() {
    const auto path = DesktopServices::instance().fileDialog(
        setFileDialog(FileDialogRequest::Kind::Save, QStringLiteral("Create Setfile")));
    if (!path || !m_setFile)
        return;
    try {
        m_setFile->SaveToFile(*path);
    } catch (const std::exception&) {
        // The set file has shown its own message.
    }
}

void mdiMain::mnuOpen_Click() {
    const auto path = DesktopServices::instance().fileDialog(
        setFileDialog(FileDialogRequest::Kind::Open, QStringLiteral("Open Setfile")));
    QDir::setCurrent(m_programFolder);
    if (!path || !m_setFile)
        return;
    try {
        if (!m_setFile->OpenFile(*path))
            return;
        connectionRouter()->UpdateMemoryEvent(false);
        pluginHandler()->UpdatePlugins(false);
        platform::showMessage(QStringLiteral("Setfile \"") + *path + QStringLiteral("\" uploaded"));
    } catch (const Error& e) {
        platform::showMessage(QStringLiteral("Couldn't upload setfile: ") + e.description());
    } catch (const std::exception& e) {
        platform::showMessage(QStringLiteral("Couldn't upload setfile: ") +
                              QString::fromLocal8Bit(e.what()));
    }
}

void mdiMain::mnuRestore_Click() {
    const auto answer = platform::showMessage(
        QStringLiteral("Do you really want to restore to the factory settings?"),
        QStringLiteral("Factory Settings Restore"), platform::MessageButtons::YesNo,
        platform::MessageIcon::Question);
    if (answer != platform::MessageResult::Yes || !m_setFile)
        return;
    try {
        const PontisReply reply = connectionRouter()->getDataFromMeter(8, 4, false);
        if (reply.isErrorFlagged() || reply.data().size() < 4)
            throw Error(100, QStringLiteral("Restore"),
                        QStringLiteral("the meter's identity could not be read"));
        const QString path = m_backupFolder + identityText(reply.data()) + QStringLiteral(".set");
        // A backup without data writes nothing: that is no restore.
        if (!m_setFile->OpenFile(path))
            throw Error(100, QStringLiteral("Restore"),
                        QStringLiteral("the backup set file ") + path +
                            QStringLiteral(" holds nothing that could be written"));
        platform::showMessage(QStringLiteral("Factory Settings Restored"));
        tmrUpdateMem_Timer();
        pluginHandler()->UpdatePlugins(true);
        pluginHandler()->UpdateTabs();
    } catch (const Error& e) {
        platform::showMessage(QStringLiteral("Couldn't restore setfile: ") + e.description());
    } catch (const std::exception& e) {
        platform::showMessage(QStringLiteral("Couldn't restore setfile: ") +
                              QString::fromLocal8Bit(e.what()));
    }
}

void mdiMain::mnuIndex_Click() {
    QDir::setCurrent(m_programFolder);
    DesktopServices::instance().shellOpen(
        QUrl::fromLocalFile(programPath(QStringLiteral("\\help\\index.html"))));
}

void mdiMain::mnuCheckUpdate_Click() {
    m_updateCheck->setKillApplication([this] { KillApplication(); });
    m_updateCheck->start(m_programFolder);
}

void mdiMain::mnuAbout_Click() {
    delete m_about;
    setEnabled(false);
    m_about = new frmAbout(m_programFolder, this);
    m_about->setOnClose([this] { KillAbout(); });
    m_about->setEnabled(true); // a window stays usable while its owner is disabled
    m_about->show();
    m_about->PluginHandler(pluginHandler());
}

void mdiMain::KillAbout() {
    setEnabled(true);
    if (m_about) {
        m_about->hide();
        m_about->deleteLater();
        m_about = nullptr;
    }
}

} // namespace orvo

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
#include "shell/help_window.h"
#include "shell/update_check.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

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
        const UploadReport report = m_setFile->upload(*path);
        if (report.bytesWritten > 0) {
            // The pages written are in the image again: this cycle tells
            // every plug-in that shows them.
            connectionRouter()->UpdateMemoryEvent(false);
            pluginHandler()->UpdatePlugins(false);
        }
        platform::showMessage(report.uploadMessage(*path));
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
        const UploadReport report = m_setFile->upload(path);
        platform::showMessage(report.restoreMessage(path));
        // A backup that wrote nothing changed nothing to show.
        if (report.bytesWritten == 0)
            return;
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
    const QString page = programPath(QStringLiteral("\\help\\index.html"));
    if (DesktopServices::instance().shellOpen(QUrl::fromLocalFile(page)))
        return;
    // No browser: the help is shown by the program itself.
    if (!m_help)
        m_help = new HelpWindow(page, this);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void mdiMain::mnuCheckUpdate_Click() {
    if (m_updateCheck->running())
        return;
    m_updateCheck->setKillApplication([this] { KillApplication(); });
    connect(m_updateCheck, &UpdateCheck::finished, this, &mdiMain::updateCheckFinished,
            Qt::UniqueConnection);
    m_mnuCheckUpdate->setEnabled(false);
    // A label of its own: the four panels fill the bar and would hide a
    // message shown by the bar itself.
    if (!m_lblChecking) {
        m_lblChecking = new QLabel(QStringLiteral("Checking for updates…"), statusBar());
        m_lblChecking->setObjectName(QStringLiteral("lblChecking"));
        statusBar()->insertWidget(0, m_lblChecking);
    }
    m_lblChecking->show();
    m_updateCheck->start(m_programFolder);
}

void mdiMain::updateCheckFinished() {
    m_mnuCheckUpdate->setEnabled(true);
    if (m_lblChecking)
        m_lblChecking->hide();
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

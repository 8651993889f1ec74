// The main window: set-file commands, help, the update check and About.
#include "shell/mdi_main.h"

#include "comm/connection_router.h"
#include "comm/meter_session.h"
#include "platform/error.h"
#include "platform/late_binding.h"
#include "platform/message_box.h"
#include "platform/user_choices.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "setfile/set_file.h"
#include "shell/desktop_services.h"
#include "shell/frm_about.h"
#include "shell/help_window.h"
#include "shell/set_file_dialog.h"
#include "shell/status_panel.h"
#include "shell/update_check.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

#include <utility>

namespace orvo {

namespace {

// No read-only box, the folder kept, a file opened must exist.
constexpr int PluginDialogFlags = 4108;

QString errorText(const std::exception& e) {
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->description();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

QString mdiMain::FileDialog(qint16 Save, const QString& Title, const QString& Filter,
                            const QString& Folder) {
    const auto kind =
        platform::isFlagTrue(Save) ? FileDialogRequest::Kind::Save : FileDialogRequest::Kind::Open;
    return DesktopServices::instance()
        .fileDialog(FileDialogRequest{kind, Title, Filter, 1, PluginDialogFlags, Folder})
        .value_or(QString());
}

void mdiMain::mnuSave_Click() {
    if (m_openFile) {
        saveSetFileView();
        return;
    }
    const auto path =
        askForSetFile(FileDialogRequest::Kind::Save, QStringLiteral("Create Setfile"));
    if (!path || !m_setFile)
        return;
    try {
        m_setFile->SaveToFile(*path);
    } catch (const std::exception&) {
        // The set file has shown its own message.
    }
}

void mdiMain::mnuOpen_Click() {
    const auto path = askForSetFile(FileDialogRequest::Kind::Open, QStringLiteral("Open Setfile"));
    QDir::setCurrent(m_programFolder);
    if (!path || !m_setFile)
        return;
    const QString file = QStringLiteral("Setfile \"") + *path + QLatin1Char('"');
    const QString serial = meterSerial();
    // The upload needs the link to itself: a cycle in flight ends first.
    settleCycle();
    try {
        startUpload(SetFileUpload{false, *path, file, serial, nullptr});
    } catch (const std::exception& e) {
        const QString why = errorText(e);
        logSetFileCommand(file, QStringLiteral("uploaded"), serial, std::nullopt, why);
        platform::showMessage(QStringLiteral("Couldn't upload setfile: ") + why);
    }
}

void mdiMain::mnuRestore_Click() {
    const auto answer = platform::showMessage(
        QStringLiteral("Do you really want to restore to the factory settings?"),
        QStringLiteral("Factory Settings Restore"), platform::MessageButtons::YesNo,
        platform::MessageIcon::Question);
    if (answer != platform::MessageResult::Yes || !m_setFile)
        return;
    const QString serial = meterSerial();
    QString file = QStringLiteral("Backup");
    settleCycle();
    try {
        const PontisReply reply = connectionRouter()->getDataFromMeter(8, 4, false);
        if (reply.isErrorFlagged() || reply.data().size() < 4)
            throw Error(100, QStringLiteral("Restore"),
                        QStringLiteral("the meter's identity could not be read"));
        const QString path = MeterSession::backupPath(m_backupFolder, reply.data());
        file += QStringLiteral(" \"") + path + QLatin1Char('"');
        startUpload(SetFileUpload{true, path, file, serial, nullptr});
    } catch (const std::exception& e) {
        const QString why = errorText(e);
        logSetFileCommand(file, QStringLiteral("restored"), serial, std::nullopt, why);
        platform::showMessage(QStringLiteral("Couldn't restore setfile: ") + why);
    }
}

// Raises as the upload's plan does; nothing is written then.
void mdiMain::startUpload(SetFileUpload upload) {
    upload.report = m_setFile->startUpload(upload.path);
    m_upload = std::move(upload);
    m_mnuConnect->setEnabled(false);
    setSetFileMenus(false);
    uploadProgress(0, clsSetFile::pageCount(m_upload->report->runs, m_upload->report->runs.size()));
}

void mdiMain::uploadProgress(int done, int total) {
    if (!m_upload || m_closing)
        return;
    // The panel only: the link, which the title would ask, is the upload's.
    m_panels[0]->setText(
        QStringLiteral("%1: %2 of %3 pages")
            .arg(m_upload->restore ? QStringLiteral("Restoring") : QStringLiteral("Uploading"))
            .arg(done)
            .arg(total));
    m_panels[0]->setIconFile(programPath(QStringLiteral("\\Graphic\\tak.ico")));
}

// Logged whatever ended it; told unless the program is closing.
void mdiMain::uploadEnded() {
    std::optional<SetFileUpload> upload = std::exchange(m_upload, std::nullopt);
    if (!upload)
        return;
    const UploadReport& report = *upload->report;
    logSetFileCommand(upload->file,
                      upload->restore ? QStringLiteral("restored") : QStringLiteral("uploaded"),
                      upload->serial, report, QString());
    if (m_closing)
        return;
    m_mnuConnect->setEnabled(true);
    setSetFileMenus(true);
    setStatePanel(QStringLiteral("Connected"), QStringLiteral("\\Graphic\\ok.ico"));
    if (!upload->restore) {
        if (report.meterMayHaveChanged()) {
            // The pages written are in the image again: the start of this
            // cycle tells every plug-in that shows them.
            startCycle(CycleFor::Tick, false);
            pluginHandler()->UpdatePlugins(false);
        }
        platform::showMessage(report.uploadMessage(upload->path));
        return;
    }
    platform::showMessage(report.restoreMessage(upload->path));
    // A backup that wrote nothing changed nothing to show.
    if (!report.meterMayHaveChanged())
        return;
    tmrUpdateMem_Timer();
    pluginHandler()->UpdatePlugins(true);
    pluginHandler()->UpdateTabs();
}

// One line for each command that changes a meter: what was written into
// which meter, or why nothing was.
void mdiMain::logSetFileCommand(const QString& file, const QString& verb, const QString& serial,
                                const std::optional<UploadReport>& report, const QString& why) {
    const QString meter = QStringLiteral(" into meter ") + serial + QStringLiteral(": ");
    if (!report) {
        log(file + QStringLiteral(" not ") + verb + meter + why);
        return;
    }
    // A write that failed says what the meter holds as far as it is known.
    if (report->failure) {
        log(file + QStringLiteral(" not wholly ") + verb + meter + report->failureText());
        return;
    }
    if (report->bytesWritten == 0) {
        log(file + QStringLiteral(" not ") + verb + meter +
            QStringLiteral("it holds nothing to write"));
        return;
    }
    QString line = file + QLatin1Char(' ') + verb + meter +
                   QStringLiteral("%1 bytes written").arg(report->bytesWritten);
    if (!report->verified())
        line += QStringLiteral("; ") + report->verifyFailure();
    log(line);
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
    m_updateCheck->setKillApplication([this] { closeForUpdate(); });
    m_updateCheck->setLog([this](const QString& line) { log(line); });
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

// The download is open in the browser. The program closes as the offer said,
// but a connection to a meter ends only when the user says so: writes may be
// under way, and the package manager installs over a running program anyway.
void mdiMain::closeForUpdate() {
    const bool meterConnected = m_tmrUpdateMem->isActive() || m_tmrConnection->isActive();
    if (meterConnected &&
        platform::showMessage(QStringLiteral("The download is open in your browser. Close ORVO "
                                             "now and end the connection to meter %1?")
                                  .arg(meterSerial()),
                              QStringLiteral("ORVO Software Update"),
                              platform::MessageButtons::YesNo) != platform::MessageResult::Yes)
        return;
    KillApplication();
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
    m_about->raise();
    m_about->activateWindow(); // Esc and Enter reach it at once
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

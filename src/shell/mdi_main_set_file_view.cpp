// The main window: a set file opened instead of a meter. The router keeps its
// place between the plug-ins and what holds the bytes; a transport serves the
// file's image and the router's availability says which bytes the file holds,
// so the tabs show the file as they show a meter.
#include "shell/mdi_main.h"

#include "comm/connection_router.h"
#include "comm/meter_session.h"
#include "meter_description/meter.h"
#include "platform/bounded_file.h"
#include "platform/error.h"
#include "platform/file_limits.h"
#include "platform/message_box.h"
#include "platform/user_choices.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "setfile/set_file_availability.h"
#include "setfile/set_file_document.h"
#include "setfile/set_file_transport.h"
#include "shell/frm_connect.h"
#include "shell/set_file_dialog.h"
#include "shell/status_panel.h"

#include <QFileInfo>

namespace orvo {

namespace {

const QString OpenFailure = QStringLiteral("Couldn't open setfile: ");

// The Meter file of the type chosen last, else of the list's first: it says
// which functions are disabled.
QString meterNameForFile(const QString& listPath) {
    const platform::BoundedFile list =
        platform::readBoundedFile(listPath, platform::filelimit::MeterList);
    QStringList names;
    for (const QString& name : frmConnect::splitMeterList(list.bytes))
        if (!name.trimmed().isEmpty())
            names << name;
    const QString remembered = platform::UserChoices::meterType();
    if (names.contains(remembered))
        return remembered;
    return names.isEmpty() ? QStringLiteral("Std") : names.first();
}

} // namespace

// Only while no meter is connected or being connected.
bool mdiMain::setFileViewAllowed() const {
    return !m_closing && !m_connected && !m_tmrConnection->isActive() &&
           (m_openFile || !m_tmrUpdateMem->isActive());
}

void mdiMain::updateSetFileViewMenus() {
    m_mnuOpenSetfile->setEnabled(setFileViewAllowed());
    m_mnuCloseSetfile->setEnabled(m_openFile != nullptr);
}

void mdiMain::mnuOpenSetfile_Click() {
    if (!setFileViewAllowed())
        return;
    if (m_openFile && !closeSetFileView())
        return;
    const auto path = askForSetFile(FileDialogRequest::Kind::Open, QStringLiteral("Open Setfile"));
    if (path)
        openSetFileView(*path);
}

void mdiMain::mnuCloseSetfile_Click() {
    if (m_openFile)
        closeSetFileView();
}

QString mdiMain::setFileTitle() const {
    return QStringLiteral("Norvane Development Kit - %1%2 - no meter connected")
        .arg(QFileInfo(m_openFile->path()).fileName(),
             m_openFile->modified() ? QStringLiteral(" (changed)") : QString());
}

// Loads the file's meter description: a file that cannot be described is
// refused with one message naming it, and nothing stays open.
bool mdiMain::describeSetFile(const SetFileDocument& file) {
    const QString gap = file.undescribed(m_programFolder);
    if (!gap.isEmpty()) {
        log(OpenFailure + gap);
        platform::showMessage(OpenFailure + gap);
        return false;
    }
    m_meterName = meterNameForFile(programPath(QStringLiteral(".\\config\\Meters.lst")));
    m_session = std::make_unique<MeterSession>(m_programFolder, connectionRouter());
    try {
        pluginHandler()->setMeter(m_session->meterFile(m_meterName), m_session->meterStdFile());
    } catch (const Error& e) {
        pluginHandler()->KillMeterSpec();
        descriptionFailed(m_session->meterFileFailure(m_meterName, e.description()));
        return false;
    }
    m_session->setMeter(meter());
    try {
        m_session->describe(*file.meterType());
        m_session->sizeImage();
    } catch (const DescriptionFailure& e) {
        pluginHandler()->KillMeterSpec();
        descriptionFailed(e);
        return false;
    }
    return true;
}

bool mdiMain::openSetFileView(const QString& path) {
    std::shared_ptr<SetFileDocument> file;
    try {
        file = std::make_shared<SetFileDocument>(SetFileDocument::open(path));
    } catch (const Error& e) {
        log(OpenFailure + e.description());
        platform::showMessage(OpenFailure + e.description());
        return false;
    }
    clsConnectionRouter* router = connectionRouter();
    // Described first: a refused file leaves the link as it was.
    if (!describeSetFile(*file))
        return false;
    router->link()->setTransport(std::make_unique<SetFileTransport>(file));
    router->setAvailability(std::make_shared<SetFileAvailability>(file));
    m_openFile = file;
    router->ChangePowerMode(meter() ? meter()->PowerMode() : qint16(0));
    m_backupReady = true;
    setStatePanel(QStringLiteral("Set file"), QStringLiteral("\\Graphic\\ok.ico"));
    m_panels[0]->setToolTip(
        QStringLiteral("%1: no meter connected; \"-\" marks a value the file does not hold")
            .arg(path));
    setSetFileMenus(false);
    m_mnuSave->setEnabled(true);
    log(QStringLiteral("Setfile \"%1\" opened without a meter (%2, type %3, memory map %4)")
            .arg(path, m_meterName)
            .arg(m_session->typeId().typeNumber)
            .arg(m_session->typeId().memMapNumber));
    ShowPluginTabs();
    if (m_closing || !m_openFile)
        return false;
    m_tmrUpdateMem->start();
    return true;
}

// One read cycle over the file: edits queued by plug-ins change the image,
// and the plug-ins are told what they read.
void mdiMain::setFileCycle() {
    const PontisReply reply = connectionRouter()->UpdateMemoryEvent(false);
    if (reply.isErrorFlagged())
        log(QStringLiteral("Read cycle of the set file: ") + reply.errorString());
    pluginHandler()->UpdatePlugins(false);
    setWindowTitle(setFileTitle());
}

// Edits queued but not yet written into the image get there before the
// image is saved or dropped.
void mdiMain::flushSetFileEdits() {
    clsConnectionRouter* router = connectionRouter();
    for (int i = 0; i < 4 && router->queuedWriteCount() > 0 && !router->Updating(); ++i)
        setFileCycle();
}

void mdiMain::saveSetFileView() {
    flushSetFileEdits();
    const auto path =
        askForSetFile(FileDialogRequest::Kind::Save, QStringLiteral("Create Setfile"));
    if (!path || !m_openFile)
        return;
    if (m_openFile->isAt(*path) &&
        platform::showMessage(
            QStringLiteral("Replace the set file %1 with the values shown?").arg(*path),
            platform::defaultMessageTitle(), platform::MessageButtons::YesNo,
            platform::MessageIcon::Question) != platform::MessageResult::Yes)
        return;
    QString why;
    if (!m_openFile->save(*path, &why)) {
        log(QStringLiteral("Couldn't create SetFile ") + *path + QStringLiteral(": ") + why);
        platform::showMessage(QStringLiteral("Couldn't create SetFile\n") + why);
        return;
    }
    log(QStringLiteral("Setfile \"%1\" saved without a meter").arg(*path));
    setWindowTitle(setFileTitle());
}

// Asks whether changes not yet saved go to the file (Yes) or are dropped
// (No); false, and the file stays open, when that save failed.
bool mdiMain::closeSetFileView() {
    flushSetFileEdits();
    if (m_openFile && m_openFile->modified()) {
        const QString path = m_openFile->path();
        const auto answer = platform::showMessage(
            QStringLiteral("The set file %1 has changes that are not saved. Save them?").arg(path),
            platform::defaultMessageTitle(), platform::MessageButtons::YesNo,
            platform::MessageIcon::Question);
        QString why;
        if (answer == platform::MessageResult::Yes && !m_openFile->save(path, &why)) {
            platform::showMessage(QStringLiteral("Couldn't create SetFile\n") + why);
            return false;
        }
    }
    endSetFileView();
    return true;
}

// The plug-ins end as at a disconnect, and the link goes back to what
// pontis.ini names.
void mdiMain::endSetFileView() {
    if (!m_openFile)
        return;
    log(QStringLiteral("Setfile \"%1\" closed").arg(m_openFile->path()));
    stopConnectionTimers();
    endPlugins(QStringLiteral("Set file closed"));
    clsConnectionRouter* router = connectionRouter();
    router->RemovePlugins();
    router->Disconnect();
    router->setAvailability(nullptr);
    router->link()->setTransport(nullptr);
    m_openFile.reset();
    showDisconnected();
    showConHlp(50);
    setSetFileMenus(false);
}

} // namespace orvo

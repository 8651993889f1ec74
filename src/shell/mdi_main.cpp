// The main window: start-up, layout, status bar, log and shut-down.
#include "shell/mdi_main.h"

#include "comm/connection_router.h"
#include "comm/meter_session.h"
#include "meter_description/functions.h"
#include "platform/gui/twips.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "setfile/set_file.h"
#include "setfile/set_file_document.h"
#include "shell/frm_about.h"
#include "shell/frm_con_hlp.h"
#include "shell/frm_connect.h"
#include "shell/frm_splash.h"
#include "shell/modal_windows.h"
#include "shell/status_panel.h"
#include "shell/update_check.h"

#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <utility>

namespace orvo {

namespace {
constexpr int ClientWidthTwips = 10305;
constexpr int ClientHeightTwips = 7860;
constexpr int TabFormTwips = 6500;
} // namespace

mdiMain::mdiMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mdiMain"));
    setWindowTitle(QStringLiteral("Norvane Development Kit"));
    setWindowIcon(
        QIcon::fromTheme(QStringLiteral("orvo"),
                         QIcon(platform::resolvePath(platform::programFolder(),
                                                     QStringLiteral("\\Graphic\\orvo.png")))));
    m_pbMain = new QWidget(this);
    m_pbMain->setObjectName(QStringLiteral("pbMain"));
    setCentralWidget(m_pbMain);
    buildMenus();
    buildStatusBar();
    buildTimers();
    m_updateCheck = new UpdateCheck(this);
    resize(platform::twipsToPixels(ClientWidthTwips), platform::twipsToPixels(ClientHeightTwips) +
                                                          menuBar()->sizeHint().height() +
                                                          statusBar()->sizeHint().height());
    load();
}

mdiMain::~mdiMain() {
    unload();
}

void mdiMain::buildMenus() {
    // Mnemonics on every caption (Alt+F, then C connects) and the usual
    // shortcuts: Ctrl+S saves a set file, Ctrl+Q ends the program.
    m_mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    auto add = [this](QMenu* menu, const char* name, const QString& caption, auto slot) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_mnuConnect =
        add(m_mnuFile, "mnuConnect", QStringLiteral("&Connect"), &mdiMain::mnuConnect_Click);
    m_mnuFile->addSeparator();
    m_mnuOpenSetfile = add(m_mnuFile, "mnuOpenSetfile", QStringLiteral("Op&en Setfile…"),
                           &mdiMain::mnuOpenSetfile_Click);
    m_mnuOpenSetfile->setShortcut(QKeySequence::Open);
    m_mnuCloseSetfile = add(m_mnuFile, "mnuCloseSetfile", QStringLiteral("C&lose Setfile"),
                            &mdiMain::mnuCloseSetfile_Click);
    m_mnuCloseSetfile->setEnabled(false);
    connect(m_mnuFile, &QMenu::aboutToShow, this, &mdiMain::updateSetFileViewMenus);
    m_mnuFile->addSeparator();
    m_mnuSave = add(m_mnuFile, "mnuSave", QStringLiteral("&Save Setfile"), &mdiMain::mnuSave_Click);
    m_mnuSave->setShortcut(QKeySequence::Save);
    m_mnuOpen =
        add(m_mnuFile, "mnuOpen", QStringLiteral("&Upload Setfile"), &mdiMain::mnuOpen_Click);
    m_mnuFile->addSeparator();
    m_mnuRestore = add(m_mnuFile, "mnuRestore", QStringLiteral("&Restore Original Setfile"),
                       &mdiMain::mnuRestore_Click);
    m_mnuRestore->setEnabled(false);
    m_mnuFile->addSeparator();
    m_mnaExit = add(m_mnuFile, "mnaExit", QStringLiteral("E&xit"), &mdiMain::mnaExit_Click);
    m_mnaExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    m_mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    m_mnuIndex = add(m_mnuHelp, "mnuIndex", QStringLiteral("&Index"), &mdiMain::mnuIndex_Click);
    m_mnuIndex->setShortcut(QKeySequence(Qt::Key_F1));
    m_mnuHelp->addSeparator();
    m_mnuCheckUpdate = add(m_mnuHelp, "mnuCheckUpdate", QStringLiteral("Check For &Updates"),
                           &mdiMain::mnuCheckUpdate_Click);
    m_mnuHelp->addSeparator();
    m_mnuAbout = add(m_mnuHelp, "mnuAbout", QStringLiteral("&About"), &mdiMain::mnuAbout_Click);
}

void mdiMain::buildStatusBar() {
    const QString texts[] = {QStringLiteral("Status"), QStringLiteral("Meter Type"),
                             QStringLiteral("Mode"), QStringLiteral("Meter Type")};
    statusBar()->setObjectName(QStringLiteral("barMain"));
    statusBar()->setSizeGripEnabled(false); // the window keeps a fixed size
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new StatusPanel(texts[i], statusBar());
        statusBar()->addPermanentWidget(m_panels[i], 1);
    }
}

void mdiMain::buildTimers() {
    auto make = [this](const char* name, int interval, auto slot) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(interval);
        connect(timer, &QTimer::timeout, this, slot);
        return timer;
    };
    m_tmrSplash = make("tmrSplash", 3000, &mdiMain::tmrSplash_Timer);
    m_tmrUpdateMem = make("tmrUpdateMem", 500, &mdiMain::tmrUpdateMem_Timer);
    m_tmrConnection = make("tmrConnection", 3000, &mdiMain::tmrConnection_Timer);
    m_tmrError = make("tmrError", 2000, &mdiMain::tmrError_Timer);
    m_tmrError->start();
}

clsConnectionRouter* mdiMain::connectionRouter() {
    if (!m_router) {
        m_router = std::make_unique<clsConnectionRouter>();
        m_router->setLog(&m_log);
        connect(m_router.get(), &clsConnectionRouter::cycleEnded, this, &mdiMain::cycleEnded);
        connect(m_router.get(), &clsConnectionRouter::bulkProgress, this, &mdiMain::uploadProgress);
        connect(m_router.get(), &clsConnectionRouter::bulkEnded, this, &mdiMain::uploadEnded);
    }
    return m_router.get();
}

clsPluginHandler* mdiMain::pluginHandler() {
    if (!m_pluginHandler)
        m_pluginHandler = std::make_unique<clsPluginHandler>();
    return m_pluginHandler.get();
}

StatusPanel* mdiMain::statusPanel(int index) const {
    return index >= 1 && index <= 4 ? m_panels[index - 1] : nullptr;
}

frmTabs* mdiMain::tabForm() const {
    return m_pluginHandler ? m_pluginHandler->tabForm() : nullptr;
}

QString mdiMain::programPath(const QString& relative) const {
    return platform::resolvePath(m_programFolder, relative);
}

void mdiMain::log(const QString& message) {
    if (m_doLog)
        m_log.append(message);
}

// Start-up: everything the window does before the splash ends.
void mdiMain::load() {
    platform::setMessagesSuppressed(false);
    m_splash = new frmSplash(platform::programFolder());
    m_lastReply = PontisReply();
    m_doLog = true;
    hide();
    m_splash->show();
    m_tmrSplash->start();
    m_startSize = size();
    m_lastMeterIndex = -1;
    m_programFolder = platform::programFolder();
    createFolders();
    const QString data = platform::dataFolder();
    pluginHandler()->ZAVPluginFile(data + QStringLiteral("/ORVO/ZAV_plugins.xml"));
    m_logFilePath = data + QStringLiteral("/ORVO/main.log");
    m_backupFolder = MeterSession::backupFolder(data);
    QDir::setCurrent(m_programFolder);
    setStatePanel(QStringLiteral("Disconnected"), QStringLiteral("\\Graphic\\dis.ico"));
    m_mnuSave->setEnabled(false);
    m_mnuOpen->setEnabled(false);
    openLog();
    m_pbMain->setVisible(true); // the central area fills the client area above the status bar
    showConHlp(0);
    m_backupReady = false;
}

void mdiMain::createFolders() {
    if (!IsReleaseRun())
        return;
    const QString data = platform::dataFolder();
    QDir::setCurrent(data);
    if (!QDir(data).mkpath(QStringLiteral("ORVO/OldSetFiles")))
        m_startUpFailure = QStringLiteral("Couldn't create the data folder ") + data +
                           QStringLiteral("/ORVO/OldSetFiles: no backup set file can be made");
}

void mdiMain::openLog() {
    if (!m_doLog)
        return;
    if (!m_log.open(m_logFilePath)) {
        // Run without a log rather than not at all, and say so where the
        // user looks for the program's state.
        m_doLog = false;
        if (m_startUpFailure.isEmpty())
            m_startUpFailure = QStringLiteral("Couldn't create the log ") + m_logFilePath +
                               QStringLiteral(": ") + m_log.errorString();
        return;
    }
    m_log.append(QStringLiteral("Started application"));
}

void mdiMain::showConHlp(int heightReduction) {
    if (!m_conHlp)
        m_conHlp = new frmConHlp(m_programFolder, m_pbMain);
    m_conHlp->setArea(m_pbMain->width(),
                      m_pbMain->height() - platform::twipsToPixels(heightReduction));
    m_conHlp->show();
    m_conHlp->update();
}

// The tab form is loaded on first use, as a hidden child of the picture area.
frmTabs* mdiMain::loadTabForm() {
    clsPluginHandler* handler = pluginHandler();
    if (!handler->tabForm()) {
        auto* form = new frmTabs(m_pbMain);
        form->resize(platform::twipsToPixels(TabFormTwips), platform::twipsToPixels(TabFormTwips));
        form->hide();
        handler->setTabForm(form);
    }
    return handler->tabForm();
}

void mdiMain::hideTabForm() {
    if (frmTabs* form = tabForm())
        form->hide();
}

void mdiMain::tmrSplash_Timer() {
    show();
    m_tmrSplash->stop();
    if (m_splash) {
        m_splash->hide();
        delete m_splash;
    }
    // No maximize box: the window keeps the size it was loaded with.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(m_startSize);
    show();
    m_mnuSave->setEnabled(false);
    m_mnuOpen->setEnabled(false);
    setStatePanel(QStringLiteral("Disconnected"), QStringLiteral("\\Graphic\\dis.ico"));
    clearPlugInPanels();
    connectionRouter()->PluginHandler(pluginHandler());
    pluginHandler()->ConnectionRouter(connectionRouter());
    pluginHandler()->MainClass(this);
    pluginHandler()->MainWindow(this);
    loadTabForm()->hide();
    showConHlp(0);
    m_lastReply = PontisReply();
    m_tmrError->stop();
    m_tmrUpdateMem->setInterval(500);
    if (!m_doLog)
        SetStatusText(4, QStringLiteral("No log"),
                      QStringLiteral("The log file could not be created: ") + m_logFilePath);
    reportStartUpFailure();
}

// Told once, when the window first shows, so that nobody learns of a missing
// log or backup folder only when Restore fails.
void mdiMain::reportStartUpFailure() {
    if (m_startUpFailure.isEmpty())
        return;
    const QString text = m_startUpFailure;
    m_startUpFailure.clear();
    platform::showMessage(text);
}

void mdiMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_conHlp && m_conHlp->isVisible() && m_conHlp->width() != m_pbMain->width())
        m_conHlp->setArea(m_pbMain->width(), m_pbMain->height());
}

void mdiMain::SetStatusText(qint16 Index, const QString& Text, const QString& Tooltip) {
    if (StatusPanel* panel = statusPanel(Index)) {
        panel->setText(Text);
        panel->setToolTip(Tooltip);
    }
}

void mdiMain::setStatePanel(const QString& text, const QString& icon) {
    m_panels[0]->setText(text);
    m_panels[0]->setIconFile(programPath(icon));
    showLinkKind(text != QLatin1String("Disconnected"));
}

// Invented values must never pass for a real meter's: while the simulated
// meter is in use, the title says so. The status panels belong to the
// connection state and the plug-ins, so the title carries it.
void mdiMain::showLinkKind(bool linkInUse) {
    if (m_openFile) {
        setWindowTitle(setFileTitle());
        return;
    }
    const bool simulated = linkInUse && m_router && m_router->link()->simulated();
    setWindowTitle(simulated ? QStringLiteral("Norvane Development Kit - Simulated meter")
                             : QStringLiteral("Norvane Development Kit"));
}

void mdiMain::clearPlugInPanels() {
    for (int i = 2; i <= 4; ++i)
        SetStatusText(static_cast<qint16>(i), QString(), QString());
}

void mdiMain::setSetFileMenus(bool enabled) {
    m_mnuOpen->setEnabled(enabled);
    m_mnuSave->setEnabled(enabled);
    m_mnuRestore->setEnabled(enabled);
    updateSetFileViewMenus();
}

void mdiMain::AddSaveVariable(QObject* O) {
    // Before a connect there is no set file to remember the variable in.
    if (m_setFile)
        m_setFile->AddVarible(O);
}

// Callable from anywhere, also from inside a message box or dialog that one
// of the window's own handlers opened (a termination signal arrives there):
// the open boxes are closed, their handlers run to their end, and the window
// closes only once the stack has unwound to the program's own loop.
void mdiMain::KillApplication() {
    if (m_unloaded)
        return;
    if (!m_closing) {
        m_closing = true;
        stopConnectionTimers(); // no new tick may start work now
        platform::setMessagesSuppressed(true);
        if (m_connectDialog)
            m_connectDialog->hide();
    }
    const bool hadModal = closeModalWindows();
    if (hadModal || insideNestedLoop()) {
        QTimer::singleShot(10, this, &mdiMain::KillApplication);
        return;
    }
    close();
}

void mdiMain::mnaExit_Click() {
    KillApplication();
}

void mdiMain::closeEvent(QCloseEvent* event) {
    if (!m_unloaded && insideNestedLoop()) {
        event->ignore();
        KillApplication();
        return;
    }
    // Changes to a set file open instead of a meter are not dropped unasked.
    if (!m_unloaded && !m_closing && m_openFile && !closeSetFileView()) {
        event->ignore();
        return;
    }
    unload();
    event->accept();
    QMainWindow::closeEvent(event);
}

// Shut-down: every step runs whatever the one before it did.
void mdiMain::unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_closing = true;
    stopConnectionTimers();
    if (m_pluginHandler) {
        if (frmTabs* tabs = m_pluginHandler->tabForm())
            tabs->hide();
        if (m_router)
            m_router->endQueuedWrites(QStringLiteral("Program closed"));
        m_pluginHandler->KillMe();
    }
    if (m_router) {
        if (std::exchange(m_meterInLog, false))
            log(QStringLiteral("Disconnected from meter ") + meterSerial() +
                QStringLiteral(" as the program closes"));
        m_router->ChangePowerMode(0);
        m_router->KillMe();
    }
    // The router and the handler are released with the window: a shut-down
    // can start inside one of their own calls (a corrupt plug-in list).
    delete m_connectDialog;
    delete m_conHlp;
    delete m_about;
    delete m_splash;
    if (m_doLog) {
        m_log.append(QStringLiteral("Closed applcation\r\n"));
        m_log.close();
    }
}

} // namespace orvo

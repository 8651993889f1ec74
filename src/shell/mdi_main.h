#pragma once

#include "platform/main_log.h"
#include "pontis/link/pontis_reply.h"
#include "setfile/upload_report.h"
#include "shell/frm_about.h"
#include "shell/frm_con_hlp.h"
#include "shell/frm_connect.h"
#include "shell/frm_splash.h"
#include "shell/help_window.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace orvo {

class clsConnectionRouter;
class clsQueuedWrite;
class clsMeter;
class DescriptionFailure;
class MeterSession;
struct MeterTypeId;
class clsPluginHandler;
class clsSetFile;
class SetFileDocument;
class frmTabs;
class StatusPanel;
class UpdateCheck;

// The main window: owns the plug-in handler and the connection router for
// the whole run, shows the connection state, and drives the meter through
// its timers. It only wires: the work is done by the objects it holds.
class mdiMain : public QMainWindow {
    Q_OBJECT

public:
    explicit mdiMain(QWidget* parent = nullptr);
    ~mdiMain() override;

    // Members the plug-in handler and the dialogs call, by name or directly.
    Q_INVOKABLE bool DoLog() const { return m_doLog; }
    Q_INVOKABLE void Connected(bool value) { m_connected = value; }
    Q_INVOKABLE void SetStatusText(qint16 Index, const QString& Text,
                                   const QString& Tooltip = QString());
    Q_INVOKABLE void KillAbout();
    Q_INVOKABLE void Connect(const QString& MeterName, qint16 Index);
    Q_INVOKABLE void AddSaveVariable(QObject* O);
    // The plug-in handler forwards a plug-in's log entry here.
    Q_INVOKABLE void WriteLog(const QString& Text) { log(Text); }
    // And a plug-in's file dialog, shown by the desktop services: the path
    // chosen, or empty when cancelled. Save is a flag (-1: save, 0: open).
    Q_INVOKABLE QString FileDialog(qint16 Save, const QString& Title, const QString& Filter,
                                   const QString& Folder);
    Q_INVOKABLE void KillApplication();

    // State, for the objects it wires and for tests.
    bool isConnected() const { return m_connected; }
    bool backupReady() const { return m_backupReady; }
    // A set-file upload or restore runs on the link thread.
    bool uploading() const { return m_upload.has_value(); }
    const PontisReply& lastReply() const { return m_lastReply; }
    const QString& programFolder() const { return m_programFolder; }
    const QString& backupFolder() const { return m_backupFolder; }
    const QString& logFilePath() const { return m_logFilePath; }
    qint32 lastMeterIndex() const { return m_lastMeterIndex; }
    clsConnectionRouter* connectionRouter();
    clsPluginHandler* pluginHandler();
    clsMeter* meter() const;
    clsSetFile* setFile() const { return m_setFile.get(); }
    StatusPanel* statusPanel(int index) const;
    QWidget* pbMain() const { return m_pbMain; }
    frmConHlp* conHlp() const { return m_conHlp; }
    frmTabs* tabForm() const;
    frmConnect* connectDialog() const { return m_connectDialog; }
    frmSplash* splash() const { return m_splash; }
    frmAbout* aboutBox() const { return m_about; }
    HelpWindow* helpWindow() const { return m_help; }
    // "Checking for updates…" at the left of the status bar while a check runs.
    QLabel* lblChecking() const { return m_lblChecking; }
    QTimer* tmrSplash() const { return m_tmrSplash; }
    QTimer* tmrUpdateMem() const { return m_tmrUpdateMem; }
    QTimer* tmrConnection() const { return m_tmrConnection; }
    QTimer* tmrError() const { return m_tmrError; }
    QAction* mnuConnect() const { return m_mnuConnect; }
    QAction* mnuSave() const { return m_mnuSave; }
    QAction* mnuOpen() const { return m_mnuOpen; }
    QAction* mnuRestore() const { return m_mnuRestore; }
    QAction* mnuOpenSetfile() const { return m_mnuOpenSetfile; }
    QAction* mnuCloseSetfile() const { return m_mnuCloseSetfile; }
    // The set file open instead of a meter; null when none is.
    const SetFileDocument* openSetFile() const { return m_openFile.get(); }
    QAction* mnaExit() const { return m_mnaExit; }
    QAction* mnuIndex() const { return m_mnuIndex; }
    QAction* mnuCheckUpdate() const { return m_mnuCheckUpdate; }
    QAction* mnuAbout() const { return m_mnuAbout; }
    UpdateCheck* updateCheck() const { return m_updateCheck; }
    QSize startSize() const { return m_startSize; }

public Q_SLOTS:
    void tmrSplash_Timer();
    void tmrUpdateMem_Timer();
    void tmrConnection_Timer();
    void tmrError_Timer();
    void mnuConnect_Click();
    void mnuSave_Click();
    void mnuOpen_Click();
    void mnuRestore_Click();
    void mnuOpenSetfile_Click();
    void mnuCloseSetfile_Click();
    void mnaExit_Click();
    void mnuIndex_Click();
    void mnuCheckUpdate_Click();
    void mnuAbout_Click();

private Q_SLOTS:
    void updateCheckFinished();
    void closeForUpdate();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Start-up, layout and shut-down.
    void load();
    void buildMenus();
    void buildStatusBar();
    void buildTimers();
    void openLog();
    void createFolders();
    void showConHlp(int heightReduction);
    void hideTabForm();
    frmTabs* loadTabForm();
    void unload();
    void reportStartUpFailure();
    void log(const QString& message);
    QString programPath(const QString& relative) const;

    // Connection states.
    void setStatePanel(const QString& text, const QString& icon);
    void showLinkKind(bool linkInUse);
    void clearPlugInPanels();
    void showDisconnected();
    void setSetFileMenus(bool enabled);
    void disconnectMeter();
    void endPlugins(const QString& reason);
    void stopConnectionTimers();
    void returnToIdle();
    void descriptionFailed(const DescriptionFailure& failure);
    void ShowPluginTabs();

    // Identification and the backup.
    void identify();
    bool describeMeter(const MeterTypeId& id);
    void CheckMeterIdentity();
    void createBackup(const QString& path);
    void armWatchdog(const PontisReply& reply);
    void cycleFailed(const PontisReply& reply);
    // The read cycle runs while the window goes on; what follows it runs
    // when it ends, unless it was settled (a disconnect, the shut-down).
    enum class CycleFor { Nothing, Tick, Backup };
    void startCycle(CycleFor use, bool keepAlive);
    void cycleEnded(const PontisReply& reply);
    void tickEnded(const PontisReply& reply);
    void backupCycleEnded();
    void settleCycle();
    void startPlugins();
    QString watchdogMessage() const;
    QString unconfirmedWritesText(const std::vector<clsQueuedWrite>& writes) const;

    // A set file open instead of a meter: the tabs over its image.
    bool setFileViewAllowed() const;
    void updateSetFileViewMenus();
    bool openSetFileView(const QString& path);
    bool describeSetFile(const SetFileDocument& file);
    bool closeSetFileView();
    void endSetFileView();
    void saveSetFileView();
    void setFileCycle();
    void flushSetFileEdits();
    QString setFileTitle() const;

    // An upload or restore: the plan is made at once, the writes run on the
    // link thread while the window shows how far they are, and the end is
    // logged and told as before.
    struct SetFileUpload {
        bool restore = false;
        QString path;
        QString file; // for the log: Setfile "<path>", Backup "<path>"
        QString serial;
        std::shared_ptr<const UploadReport> report;
    };
    void startUpload(SetFileUpload upload);
    void uploadProgress(int done, int total);
    void uploadEnded();

    // The log's lines about the meter: who it is and what was done to it.
    QString meterSerial() const;
    void logConnected();
    void logSetFileCommand(const QString& file, const QString& verb, const QString& serial,
                           const std::optional<UploadReport>& report, const QString& why);

    std::unique_ptr<clsPluginHandler> m_pluginHandler;
    std::unique_ptr<clsConnectionRouter> m_router;
    PontisReply m_lastReply;
    bool m_connected = false;
    bool m_backupReady = false;
    bool m_pause = false;
    CycleFor m_cycleFor = CycleFor::Nothing;
    std::optional<SetFileUpload> m_upload;
    std::unique_ptr<clsSetFile> m_setFile;
    std::shared_ptr<SetFileDocument> m_openFile;
    // Who the meter of the connection is and what describes it.
    std::unique_ptr<MeterSession> m_session;
    QString m_programFolder;
    QString m_backupFolder;
    QString m_logFilePath;
    qint32 m_lastMeterIndex = -1;
    QSize m_startSize;
    bool m_doLog = true;
    bool m_unloaded = false;
    // Shut-down was asked for; it runs once no handler is on the stack.
    bool m_closing = false;
    // Why the data folder or the log could not be made, told once the
    // window shows; empty when both are there.
    QString m_startUpFailure;
    // The meter of the connection, for the log.
    QString m_meterName;
    // The log names a connected meter whose end it has not named yet.
    bool m_meterInLog = false;
    MainLog m_log;

    QWidget* m_pbMain = nullptr;
    QPointer<frmConHlp> m_conHlp;
    QPointer<frmConnect> m_connectDialog;
    QPointer<frmSplash> m_splash;
    QPointer<frmAbout> m_about;
    QPointer<HelpWindow> m_help;
    QPointer<QLabel> m_lblChecking;
    std::array<StatusPanel*, 4> m_panels{};
    QTimer* m_tmrSplash = nullptr;
    QTimer* m_tmrUpdateMem = nullptr;
    QTimer* m_tmrConnection = nullptr;
    QTimer* m_tmrError = nullptr;
    QMenu* m_mnuFile = nullptr;
    QMenu* m_mnuHelp = nullptr;
    QAction* m_mnuConnect = nullptr;
    QAction* m_mnuSave = nullptr;
    QAction* m_mnuOpen = nullptr;
    QAction* m_mnuRestore = nullptr;
    QAction* m_mnuOpenSetfile = nullptr;
    QAction* m_mnuCloseSetfile = nullptr;
    QAction* m_mnaExit = nullptr;
    QAction* m_mnuIndex = nullptr;
    QAction* m_mnuCheckUpdate = nullptr;
    QAction* m_mnuAbout = nullptr;
    UpdateCheck* m_updateCheck = nullptr;
};

} // namespace orvo

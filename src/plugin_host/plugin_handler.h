#pragma once

#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_list.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace orvo {

class TabPanel;

// Owns the plug-ins of the connected meter: builds the meter object, reads
// the plug-in list, creates each plug-in by its program identifier, hands it
// its configuration and the host objects, places it on its tab and ends all
// plug-ins at disconnect. Plug-ins call it by name as their Parent.
class clsPluginHandler : public QObject {
    Q_OBJECT

public:
    explicit clsPluginHandler(QObject* parent = nullptr);
    ~clsPluginHandler() override;

    // The per-machine list; the path may be written with "\" or "/".
    Q_INVOKABLE void ZAVPluginFile(const QString& path);
    Q_INVOKABLE QStringList PluginVersionId() const { return m_versionIds; }
    Q_INVOKABLE QStringList PluginVersionName() const { return m_versionNames; }
    Q_INVOKABLE void KillMeterSpec();
    Q_INVOKABLE void ConnectionRouter(QObject* router) { m_router = router; }
    Q_INVOKABLE void MainWindow(QObject* window) { m_mainWindow = window; }
    Q_INVOKABLE QObject* MainWindow() const { return m_mainWindow; }
    Q_INVOKABLE void MainClass(QObject* mainClass) { m_mainClass = mainClass; }
    // Loads the Meter file (the standard one when it is missing) into a new
    // meter object; raises orvo::Error naming the file when neither can be
    // read, or the meter's own is damaged.
    Q_INVOKABLE QObject* setMeter(const QString& MeterName, const QString& StandardMeterName);
    Q_INVOKABLE QObject* MeterSpec() const { return m_meter; }
    Q_INVOKABLE void loadPlugins();
    Q_INVOKABLE void UpdateTabs();
    Q_INVOKABLE void UpdatePlugins(bool override = false);
    Q_INVOKABLE void KillMe();
    Q_INVOKABLE void AddToSaveList(QObject* O);
    Q_INVOKABLE void SetStatus(qint16 Index, const QString& Text,
                               const QString& Tooltip = QString());
    // An extension for plug-ins that change the meter: one entry in the main
    // log. Plug-ins that do not know it never call it.
    Q_INVOKABLE void WriteLog(const QString& Text);
    // An extension too: the program's file dialog, for plug-ins that save or
    // open files (a plug-in shows none of its own). Save is a flag; Filter is
    // "Name (*.ext)|*.ext". The path chosen, or empty when the user cancelled
    // or the main class has no dialogs.
    Q_INVOKABLE QString FileDialog(qint16 Save, const QString& Title, const QString& Filter,
                                   const QString& Folder);

    // The tab form the handler places plug-ins on; the main window loads it
    // (creates it) and hands it over; KillMe unloads (deletes) it.
    void setTabForm(frmTabs* form) { m_tabForm = form; }
    frmTabs* tabForm() const { return m_tabForm; }
    QObject* meter() const { return m_meter; } // same as MeterSpec

    // Not part of the contract.
    // Makes a meter object the handler's own (setMeter's last step).
    void adoptMeter(std::unique_ptr<QObject> meter);
    QString zavPluginFile() const { return m_zavPluginFile; }
    QObject* connectionRouter() const { return m_router; }
    QObject* mainClass() const { return m_mainClass; }
    qint16 pluginCount() const { return m_pluginCount; }
    // The plug-in list, in order of creation.
    QList<QObject*> plugins() const;

private:
    std::optional<QList<PluginListLine>> ReadPluginList();
    std::optional<QByteArray> readListFile() const;
    void fatal(const QString& message);
    void CreatePlugin(const PluginListBlock& block);
    void reportNotCreated();
    void configurePlugin(QObject* plugin, const PluginListBlock& block);
    void recordVersion(QObject* plugin);
    bool qualifyPlugin(QObject* plugin);
    void placePlugin(QObject* plugin);
    TabPanel* panel(int index) const;
    void dropLastPlugin();
    bool IsVersionListed(const QString& name) const;
    // A member of the main class that a test's stand-in or an older window
    // may lack: nothing then.
    QVariant callMainExtension(const QString& member, QVariantList args);

    QPointer<QObject> m_router;
    QString m_zavPluginFile;
    QString m_pluginListPath; // the list read last, for messages
    QStringList m_notCreated; // "<identifier>: <why>" of this load
    qint16 m_pluginCount = 0;
    QPointer<QObject> m_mainWindow;
    QPointer<QObject> m_mainClass;
    std::unique_ptr<QObject> m_ownMeter; // the meter object setMeter built
    QPointer<QObject> m_meter;           // the meter object as plug-ins last handed it back
    QStringList m_versionIds;
    QStringList m_versionNames;
    std::vector<std::unique_ptr<QObject>> m_plugins;
    QPointer<frmTabs> m_tabForm;
    bool m_busy = false; // loading or ending plug-ins
};

} // namespace orvo

#pragma once

// One connected meter as the program has it: the simulated demo meter with
// the shipped profile, a router on it, the handler with the shipped
// definitions of the built program folder, a plug-in list of our own, a
// real set file, and a main class that keeps the log lines it is given.
#include "comm/connection_router.h"
#include "meter_description/definition_scrambler.h"
#include "meter_description/defintion_file_loader.h"
#include "platform/components.h"
#include "platform/late_binding.h"
#include "platform/paths.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "pontis/simulated_meter/profile_resolver.h"
#include "pontis/simulated_meter/simulated_meter.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "setfile/set_file.h"
#include "support/files.h"
#include "support/message_recorder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace orvo::test {

class MainClassStandIn : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void SetStatusText(qint16, const QString&, const QString&) {}
    Q_INVOKABLE void AddSaveVariable(QObject* O) { setFile->AddVarible(O); }
    Q_INVOKABLE void KillApplication() {}
    Q_INVOKABLE void WriteLog(const QString& Text) { log << Text; }
    // Answers with the next path queued, else as cancelled.
    Q_INVOKABLE QString FileDialog(qint16 Save, const QString& Title, const QString& Filter,
                                   const QString& Folder) {
        dialogs << QStringList{QString::number(Save), Title, Filter, Folder};
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }
    clsSetFile* setFile = nullptr;
    QStringList log;
    QList<QStringList> dialogs;
    QStringList paths;
};

inline QString programDir() {
    return qEnvironmentVariable("ORVO_PROGRAM_DIR");
}

// A plug-in list entry: name, address name, program identifier.
struct Listed {
    QString name;
    QString address;
    QString file = "Stylus.clsSetting";
};

inline QByteArray pluginList(const QList<Listed>& entries) {
    QByteArray text = "<MeterPlugins>\r\n";
    int y = 100;
    for (const Listed& e : entries) {
        text += ("<Plugin>\r\n<Name>" + e.name + "</Name>\r\n<File>" + e.file +
                 "</File>\r\n<Tab>Settings</Tab>\r\n<XCoord>100</XCoord>\r\n<YCoord>" +
                 QString::number(y) +
                 "</YCoord>\r\n<Height>1400</Height>\r\n<Width>6000</Width>\r\n<AddressName>" +
                 e.address + "</AddressName>\r\n</Plugin>\r\n")
                    .toLatin1();
        y += 1500;
    }
    return text + "</MeterPlugins>\r\n";
}

struct MeterBench {
    QTemporaryDir data;
    MessageRecorder messages;
    MainClassStandIn main;
    std::shared_ptr<SimulatedMeter> meter = std::make_shared<SimulatedMeter>();
    clsConnectionRouter router;
    clsPluginHandler handler;
    clsSetFile setFile;
    QPointer<frmTabs> tabs = new frmTabs;

    explicit MeterBench(const QByteArray& serial = QByteArray::fromHex("0012D687")) {
        platform::setProgramFolderOverride(programDir());
        platform::setDataFolderOverride(data.path());
        meter->setManualClock(true);
        loadProfileWithDefinitions(*meter, programDir() + "/zentor-demo.profile",
                                   programDefinitionsFolder());
        meter->poke(false, 8, serial);
        router.link()->setTransport(std::make_unique<SimulatorTransport>(meter));
        setFile.ConnectionRouter(&router);
        main.setFile = &setFile;
        handler.ConnectionRouter(&router);
        handler.MainClass(&main);
        handler.MainWindow(&main);
        handler.ZAVPluginFile(data.filePath("ORVO/ZAV_plugins.xml"));
        tabs->PluginHandler(&handler);
        handler.setTabForm(tabs);
    }
    ~MeterBench() {
        handler.KillMe();
        delete tabs.data();
        platform::setProgramFolderOverride(QString());
        platform::setDataFolderOverride(QString());
    }

    static QString definition(const QString& name) { return programDir() + "/Definitions/" + name; }

    // What connecting does before the plug-ins start, then the list given.
    void connect(const QList<Listed>& entries, bool powerUp = true) {
        QDir(data.path()).mkpath("ORVO");
        QVERIFY(writeFile(data.filePath("ORVO/ZAV_plugins.xml"),
                          scrambleDefinitionBytes(pluginList(entries))));
        QObject* m = handler.setMeter(definition("MeterZentorZ2.def"), definition("MeterStd.def"));
        clsDefintionFileLoader loader;
        loader.setFileName(definition("Type258.def"));
        loader.setStdFileName(definition("TypeStd.def"));
        loader.LoadFile();
        platform::setProperty(m, "MeterType", platform::fromObject(loader.DefinitionFile()));
        loader.setFileName(definition("MemMap5.def"));
        loader.setStdFileName(definition("MemMapStd.def"));
        loader.LoadFile();
        platform::setProperty(m, "MemMap", platform::fromObject(loader.DefinitionFile()));
        router.setMemSize(256, 2048);
        if (powerUp)
            router.ChangePowerMode(1);
        handler.loadPlugins();
        tabs->show();
    }
    // One tick of the 500 ms update timer.
    PontisReply cycle() {
        meter->advance(500);
        return router.UpdateMemoryEvent(false);
    }
    void cycles(int n) {
        for (int i = 0; i < n; ++i)
            cycle();
    }

    // A plug-in of the built program folder, made by its identifier outside
    // the list, on this router and handler, for the variable name of meter
    // (a test's stand-in); spec is what its setMeterSpec answered.
    std::unique_ptr<QObject> attach(const QString& progId, const QString& name, QObject* meter,
                                    int& spec) {
        std::unique_ptr<QObject> plugin(
            platform::createObject(progId, programDir() + "/components.reg"));
        if (!plugin)
            return plugin;
        platform::setProperty(plugin.get(), "Connection", platform::fromObject(&router));
        platform::setProperty(plugin.get(), "AddressName", name);
        platform::setProperty(plugin.get(), "Parent", platform::fromObject(&handler));
        spec =
            platform::invoke(plugin.get(), "setMeterSpec", {platform::fromObject(meter)}).toInt();
        return plugin;
    }
    static QWidget* frame(QObject* plugin) {
        return qobject_cast<QWidget*>(platform::toObject(platform::invoke(plugin, "Frame")));
    }
    QWidget* window(int i) const { return frame(handler.plugins().value(i)); }
    QLabel* label(int i, const char* name = "lblValue") const {
        return window(i)->findChild<QLabel*>(name);
    }
    QString shown(int i) const { return label(i)->text(); }
    QString message(int i) const { return label(i, "lblMessage")->text(); }
    QLineEdit* field(int i) const { return window(i)->findChild<QLineEdit*>("txtValue"); }
    QCheckBox* box(int i) const { return window(i)->findChild<QCheckBox*>("chkValue"); }
    QPushButton* button(int i, const char* name) const {
        return window(i)->findChild<QPushButton*>(name);
    }
    // Types a new value and presses Enter, as a person does.
    void enter(int i, const QString& text) {
        field(i)->selectAll();
        QTest::keyClicks(field(i), text);
        QTest::keyClick(field(i), Qt::Key_Return);
    }
    QByteArray eeprom(int address, int size) const { return meter->eeprom().mid(address, size); }
};

} // namespace orvo::test

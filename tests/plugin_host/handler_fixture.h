/*
 * Builds the shared setup for the plug-in handler tests. It creates temporary program and data
 * folders made current through the path overrides, a component registry written from orvo-regsvr
 * output, a connection router, a FakeMeter with three variables handed to the handler, and a tab
 * form wired to it. The constructor's order matters: the folders and registry exist before the
 * handler is given its list path and form. The destructor undoes the overrides and the message-box
 * service so later tests see the defaults. Entry and listText produce plug-in lists, which
 * writeDefaultList scrambles before storing; other helpers read back plug-ins, their recorded
 * calls and the tab captions.
 */
#pragma once

// A program folder of its own in a temporary directory, with Tessel and the
// probe plug-ins registered, a router with a sized image, a meter that
// serves three variables, the tab form, and stand-ins for the main window
// and the message box.
#include "comm/connection_router.h"
#include "meter_description/definition_scrambler.h"
#include "platform/component_registry.h"
#include "platform/gui/twips.h"
#include "platform/late_binding.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "plugin_host/tab_panel.h"
#include "support/files.h"
#include "support/message_recorder.h"
#include "tessel/tessel_fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace orvo::test {

// Stands in for the main window's members that the handler calls.
class MainClassStandIn : public QObject {
    Q_OBJECT
public:
    // Records each call as Index|Text|Tooltip, so a missing tooltip leaves a trailing bar, e.g.
    // 3|Mode|.
    Q_INVOKABLE void SetStatusText(qint16 Index, const QString& Text, const QString& Tooltip) {
        status << QStringLiteral("%1|%2|%3").arg(Index).arg(Text, Tooltip);
    }
    Q_INVOKABLE void AddSaveVariable(QObject* O) { saved << O; }
    // Only counted, so the test keeps running and can check how many times the handler asked to
    // quit.
    Q_INVOKABLE void KillApplication() { ++killed; }
    Q_INVOKABLE void WriteLog(const QString& Text) { logged << Text; }

    QStringList status;
    QStringList logged;
    QList<QObject*> saved;
    int killed = 0;
};

// One entry of a plug-in list, as a plug-in author writes it.
struct Entry {
    QString name;
    // The defaults give a Tessel.clsValue on tab Measurement bound to the fixture's CO2 variable;
    // braced initialisers in the tests override them in field order: name, file, tab, address, x,
    // y, height, width.
    QString file = "Tessel.clsValue";
    QString tab = "Measurement";
    QString address = "CO2";
    // Positions and sizes stay as text, so tests can feed blanks, fractions or words to the
    // handler's parsing.
    QString x = "0";
    QString y = "0";
    QString height = "1050";
    QString width = "4245";
};

// Each tag sits on its own CR LF line in the fixed order Name, File, Tab, XCoord, YCoord, Height,
// Width, AddressName; toLatin1 replaces any character outside Latin-1.
inline QByteArray entryText(const Entry& e) {
    return ("<Plugin>\r\n<Name>" + e.name + "</Name>\r\n<File>" + e.file + "</File>\r\n<Tab>" +
            e.tab + "</Tab>\r\n<XCoord>" + e.x + "</XCoord>\r\n<YCoord>" + e.y +
            "</YCoord>\r\n<Height>" + e.height + "</Height>\r\n<Width>" + e.width +
            "</Width>\r\n<AddressName>" + e.address + "</AddressName>\r\n</Plugin>\r\n")
        .toLatin1();
}

// The XML declaration comes before the MeterPlugins root; with no entries the root is empty.
inline QByteArray listText(const QList<Entry>& entries) {
    QByteArray text = "<?xml version=\"1.0\"?>\r\n<MeterPlugins>\r\n";
    for (const Entry& e : entries)
        text += entryText(e);
    return text + "</MeterPlugins>\r\n";
}

// Tessel and the probe plug-ins registered by orvo-regsvr, once per run.
inline QByteArray registeredComponents() {
    // The static initialiser runs once per process, so orvo-regsvr runs only for the first fixture
    // and later fixtures reuse its registry text.
    static const QByteArray text = [] {
        QTemporaryDir dir;
        const QString registry = dir.filePath("components.reg");
        // Both libraries are registered into the same file in turn, so the text holds the entries
        // of both.
        for (const char* library : {TESSEL_LIBRARY_PATH, PROBE_LIBRARY_PATH})
            QProcess::execute(ORVO_REGSVR_PATH, {library, registry});
        QFile f(registry);
        f.open(QIODevice::ReadOnly);
        // The temporary directory is removed when the lambda returns, so only the bytes read here
        // survive.
        return f.readAll();
    }();
    return text;
}

struct HandlerFixture {
    // Members are built in this order and destroyed in reverse, so the handler goes before the
    // router and the main object it points to.
    QTemporaryDir program;
    QTemporaryDir data;
    MessageRecorder messages;
    MainClassStandIn main;
    clsConnectionRouter router;
    clsPluginHandler handler;
    // The QPointer becomes null if the form is destroyed elsewhere, as KillMe does; the
    // destructor's delete then acts on null and does nothing.
    QPointer<frmTabs> tabs = new frmTabs;
    // A borrowed pointer to the meter, which the handler owns after adoptMeter.
    FakeMeter* meter = nullptr;

    HandlerFixture() {
        platform::setProgramFolderOverride(program.path());
        platform::setDataFolderOverride(data.path());
        platform::setMessageBoxService(&messages);
        // Resets the probe plug-ins' shared log on the application object, which would otherwise
        // still hold entries from an earlier fixture.
        QCoreApplication::instance()->setProperty("probeLog", QStringList());
        QDir(data.path()).mkpath("ORVO");
        QDir(program.path()).mkpath("Config");
        QVERIFY(test::writeFile(registryPath(), registeredComponents()));
        router.setMemSize(256, 2048);
        // The meter is created owned, its raw pointer is kept, and its variables are added before
        // ownership moves to the handler; meter therefore stays valid while the handler lives.
        auto owned = std::make_unique<FakeMeter>();
        meter = owned.get();
        addVariables();
        handler.adoptMeter(std::move(owned));
        handler.ConnectionRouter(&router);
        handler.MainClass(&main);
        handler.MainWindow(&main);
        // The per-machine list path points into the data folder, where no list exists until a test
        // writes one.
        handler.ZAVPluginFile(perMachineListPath());
        // Gives the form a pixel size of 6500 twips square before any plug-in is placed on it.
        tabs->resize(platform::twipsToPixels(6500), platform::twipsToPixels(6500));
        tabs->PluginHandler(&handler);
        handler.setTabForm(tabs);
    }

    ~HandlerFixture() {
        delete tabs.data();
        platform::setMessageBoxService(nullptr);
        platform::setProgramFolderOverride(QString());
        platform::setDataFolderOverride(QString());
    }

    void addVariables() {
        // CO2 and Temp share the same column values; Temp differs only by address 18 and by
        // isSigned set to -1.
        FakeVariable* co2 = meter->add("CO2");
        co2->address = 16;
        co2->size = 2;
        co2->columns = {{"Unit", "ppm"}, {"Hex", "0"},  {"Update", "500"},
                        {"Add", "0"},    {"Mult", "1"}, {"Div", "1"}};
        FakeVariable* temp = meter->add("Temp");
        temp->address = 18;
        temp->size = 2;
        temp->isSigned = -1;
        temp->columns = co2->columns;
        // A bit-table variable, named Table::Field, with a mask and the strings shown for 0 and 1.
        FakeVariable* status = meter->add("EnabledBits::Ready");
        status->address = 20;
        status->tableName = "EnabledBits";
        status->columns = {{"Mask", 1}, {"0String", "Busy"}, {"1String", "Ready"}, {"Update", "0"}};
    }

    QString registryPath() const { return program.filePath("components.reg"); }
    QString perMachineListPath() const { return data.filePath("ORVO/ZAV_plugins.xml"); }
    QString defaultListPath() const { return program.filePath("Config/plugins.xml"); }

    // Lists are stored scrambled.
    void writeDefaultList(const QByteArray& text) {
        QVERIFY(test::writeFile(defaultListPath(), scrambleDefinitionBytes(text)));
    }
    void writePerMachineList(const QByteArray& text) {
        QVERIFY(test::writeFile(perMachineListPath(), scrambleDefinitionBytes(text)));
    }
    // Writes only the default list; with no per-machine list present, loadPlugins reads this one.
    void load(const QList<Entry>& entries) {
        writeDefaultList(listText(entries));
        handler.loadPlugins();
    }

    // value returns null for an index outside the list instead of failing.
    QObject* plugin(int i) const { return handler.plugins().value(i); }
    // Only Probe.Plugin and Probe.Twin objects answer Calls.
    QStringList calls(int i) const {
        return platform::invoke(plugin(i), QStringLiteral("Calls")).toStringList();
    }
    static QStringList probeLog() {
        return QCoreApplication::instance()->property("probeLog").toStringList();
    }
    // Asks the plug-in for its Frame and casts it; the result is null when the object is not a
    // widget.
    QWidget* windowOf(int i) const {
        return qobject_cast<QWidget*>(platform::toObject(platform::invoke(plugin(i), "Frame")));
    }
    QStringList tabCaptions() const {
        // Tab numbers start at 1, as tabCaption expects.
        QStringList captions;
        for (int n = 1; n <= tabs->tabCount(); ++n)
            captions << tabs->tabCaption(n);
        return captions;
    }
};

} // namespace orvo::test

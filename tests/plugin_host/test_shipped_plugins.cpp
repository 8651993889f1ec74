// The shipped plug-in list in the built program folder, driven against the
// simulated meter as a connect does it: setMeter, the Type and MemMap files,
// loadPlugins, then read cycles.
#include "comm/connection_router.h"
#include "meter_description/defintion_file_loader.h"
#include "platform/gui/twips.h"
#include "platform/late_binding.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "pontis/simulated_meter/simulated_meter.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "support/files.h"
#include "support/message_recorder.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

namespace {

QString programDir() {
    // An unset variable yields an empty string, which turns every definition path into one
    // starting at "/Definitions".
    return qEnvironmentVariable("ORVO_PROGRAM_DIR");
}
QString definition(const QString& name) {
    return programDir() + "/Definitions/" + name;
}

// Its methods are Q_INVOKABLE so they can be called by name through the meta-object system; the
// status and save-variable calls do nothing, and KillApplication only counts.
class MainClassStandIn : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void SetStatusText(qint16, const QString&, const QString&) {}
    Q_INVOKABLE void AddSaveVariable(QObject*) {}
    Q_INVOKABLE void KillApplication() { ++killed; }
    int killed = 0;
};

// The program folder of the build, a data folder without a per-machine list,
// a router on a fresh simulated demo meter.
struct Connection {
    // A fresh temporary data folder holds no per-machine plug-in list, and it is removed with the
    // Connection.
    QTemporaryDir data;
    test::MessageRecorder messages;
    MainClassStandIn main;
    // Shared, because the transport holds it and the tests also poke its memory and drive its
    // clock.
    std::shared_ptr<SimulatedMeter> simulated = std::make_shared<SimulatedMeter>();
    clsConnectionRouter router;
    clsPluginHandler handler;
    // A QPointer, so the destructor can still delete the tabs form safely if something else has
    // already destroyed it.
    QPointer<frmTabs> tabs = new frmTabs;

    // The folder and message-box overrides come first, so that everything set up after them
    // already sees the build's folders and records its messages.
    Connection() {
        platform::setProgramFolderOverride(programDir());
        platform::setDataFolderOverride(data.path());
        platform::setMessageBoxService(&messages);
        // With a manual clock, time only moves in cycles().
        simulated->setManualClock(true);
        router.link()->setTransport(std::make_unique<SimulatorTransport>(simulated));
        handler.ConnectionRouter(&router);
        handler.MainClass(&main);
        handler.MainWindow(&main);
        // The file lies in a subfolder that is never created, so no list is found there.
        handler.ZAVPluginFile(data.filePath("ORVO/ZAV_plugins.xml"));
        tabs->PluginHandler(&handler);
        handler.setTabForm(tabs);
    }
    // The tabs form goes first, while the handler and router it refers to still exist; then the
    // global overrides are reset so the next test starts from the defaults.
    ~Connection() {
        delete tabs.data();
        platform::setMessageBoxService(nullptr);
        platform::setProgramFolderOverride(QString());
        platform::setDataFolderOverride(QString());
    }

    // What connecting and the first identified tick do before the plug-ins start.
    void connect(const QString& meterName) {
        QObject* meter =
            handler.setMeter(definition("Meter" + meterName + ".def"), definition("MeterStd.def"));
        // One loader reads both definitions; each result is set on the meter before setFileName
        // points the loader at the next file.
        clsDefintionFileLoader loader;
        loader.setFileName(definition("Type258.def"));
        loader.setStdFileName(definition("TypeStd.def"));
        loader.LoadFile();
        platform::setProperty(meter, "MeterType", platform::fromObject(loader.DefinitionFile()));
        loader.setFileName(definition("MemMap5.def"));
        loader.setStdFileName(definition("MemMapStd.def"));
        loader.LoadFile();
        platform::setProperty(meter, "MemMap", platform::fromObject(loader.DefinitionFile()));
        // The router's memory sizes come from the RAMSize and EEPROMSize properties on the meter
        // object.
        router.setMemSize(platform::getProperty(platform::fromObject(meter), "RAMSize").toInt(),
                          platform::getProperty(platform::fromObject(meter), "EEPROMSize").toInt());
        router.ChangePowerMode(1);
        // Plug-ins load last, once the meter has its type, memory map and router sizes.
        handler.loadPlugins();
    }
    // Each cycle moves the simulated clock by 500 and then asks the router to update memory.
    void cycles(int n) {
        for (int i = 0; i < n; ++i) {
            simulated->advance(500);
            router.UpdateMemoryEvent(false);
        }
    }
    // Plug-in name (the frame caption) -> label text.
    QMap<QString, QString> labels() const {
        // Keyed by caption, so two frames with the same title leave only the later one.
        QMap<QString, QString> shown;
        for (QObject* plugin : handler.plugins()) {
            auto* window =
                qobject_cast<QWidget*>(platform::toObject(platform::invoke(plugin, "Frame")));
            // A value's frame and label; the trend has a chart instead.
            auto* frame = window ? window->findChild<QGroupBox*>("freValue") : nullptr;
            if (frame)
                shown.insert(frame->title(), window->findChild<QLabel*>("lblValue")->text());
        }
        return shown;
    }
};

} // namespace

class TestShippedPlugins : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The C locale keeps number formatting the same on every machine, so the label texts compare
    // exactly.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void setMeterBuildsTheMeterObject();
    void everyShippedPluginShowsItsValue();
    void aMeterWithoutSomeFunctionsDropsTheirPlugins();
    void noTabHasAHoleWhereAValueIsMissing_data();
    void noTabHasAHoleWhereAValueIsMissing();
};

void TestShippedPlugins::setMeterBuildsTheMeterObject() {
    Connection c;
    QObject* meter =
        c.handler.setMeter(definition("MeterZentorZ2.def"), definition("MeterStd.def"));
    QVERIFY(meter);
    QCOMPARE(c.handler.MeterSpec(), meter);
    const QVariant m = platform::fromObject(meter);
    QCOMPARE(platform::getProperty(m, "PowerMode").toInt(), 1);
    QCOMPARE(platform::toObject(platform::getProperty(m, "MainClass")), &c.main);
    QCOMPARE(platform::toObject(platform::getProperty(m, "ConnectionRouter")), &c.router);
    QCOMPARE(platform::toObject(platform::getProperty(m, "PluginHandler")), &c.handler);
    // A new meter replaces the old one, which the handler owned.
    QPointer<QObject> old = meter;
    // An unknown definition still produces a meter object and shows no message.
    QObject* fallback =
        c.handler.setMeter(definition("MeterNoSuchMeter.def"), definition("MeterStd.def"));
    QVERIFY(old.isNull());
    QCOMPARE(c.handler.MeterSpec(), fallback);
    QVERIFY(c.messages.shown.isEmpty());
    // KillMeterSpec clears the meter, so MeterSpec is null afterwards.
    c.handler.KillMeterSpec();
    QVERIFY(!c.handler.MeterSpec());
}

void TestShippedPlugins::everyShippedPluginShowsItsValue() {
    Connection c;
    c.simulated->poke(true, 0x10, QByteArray::fromHex("0190"));  // CO2 400 ppm
    c.simulated->poke(true, 0x14, QByteArray::fromHex("FF38"));  // -2.00 degC
    c.simulated->poke(false, 0x20, QByteArray::fromHex("01F4")); // calibration target 500
    c.connect("ZentorZ2");
    QVERIFY(c.messages.shown.isEmpty());
    // 17 plug-ins but 16 labels: the trend has a chart instead of a value frame.
    QCOMPARE(c.handler.pluginCount(), 17);
    QCOMPARE(c.tabs->tabCount(), 4);
    c.cycles(4);
    const QMap<QString, QString> labels = c.labels();
    QCOMPARE(labels.size(), 16);
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        // "rror" matches both "Error" and "error".
        QVERIFY2(!it.value().isEmpty() && it.value() != "-", qPrintable(it.key()));
        QVERIFY2(!it.value().contains("rror") && !it.value().contains("Overflow"),
                 qPrintable(it.key() + ": " + it.value()));
    }
    QCOMPARE(labels["CO2 concentration"], "400 ppm");
    QCOMPARE(labels["Temperature"], "-2 degC");
    QCOMPARE(labels["Calibration target"], "500 ppm");
    QCOMPARE(labels["Type identification"], "00010205");
    QCOMPARE(labels["Serial number"], "0012D687");
    QCOMPARE(labels["ABC enabled"], "ABC disabled"); // the bare demo meter's word is 0
    // The Trend tab plots CO2 and temperature on one chart.
    QWidget* trend = c.tabs->findChild<QWidget*>("frmTrend");
    QVERIFY(trend);
    QVERIFY(trend->findChild<QLabel*>("lblSeries0")->text().startsWith("CO2: 400 ppm"));
    QVERIFY(trend->findChild<QLabel*>("lblSeries1")->text().startsWith("Temperature: -2 degC"));
}

void TestShippedPlugins::aMeterWithoutSomeFunctionsDropsTheirPlugins() {
    Connection c;
    c.connect("ZentorZ2Lite");
    QCOMPARE(c.handler.pluginCount(), 13); // the trend keeps CO2 alone
    c.cycles(4);
    const QStringList shown = c.labels().keys();
    QVERIFY(!shown.contains("Temperature"));
    QVERIFY(!shown.contains("ABC period"));
    QVERIFY(!shown.contains("Automatic baseline"));
    QVERIFY(!shown.contains("ABC enabled"));
}

void TestShippedPlugins::noTabHasAHoleWhereAValueIsMissing_data() {
    QTest::addColumn<QString>("meterName");
    // Split on CR LF with empty parts skipped, so a trailing line end adds no row; the bytes are
    // read as Latin-1.
    for (const QString& name :
         QString::fromLatin1(test::readFile(programDir() + "/config/Meters.lst"))
             .split("\r\n", Qt::SkipEmptyParts))
        QTest::newRow(qPrintable(name)) << name;
}

// On every tab each column of values starts at the top and runs on without a
// gap, for every meter type the list offers, whatever functions it lacks.
void TestShippedPlugins::noTabHasAHoleWhereAValueIsMissing() {
    QFETCH(QString, meterName);
    Connection c;
    c.connect(meterName);
    // Frames on the same parent panel with the same left edge count as one column.
    QMap<QPair<const QWidget*, int>, QList<QRect>> columns; // (panel, x) -> places
    for (QObject* plugin : c.handler.plugins()) {
        auto* window =
            qobject_cast<QWidget*>(platform::toObject(platform::invoke(plugin, "Frame")));
        QVERIFY(window && window->parentWidget());
        columns[{window->parentWidget(), window->x()}].append(window->geometry());
    }
    // A twip is 1/1440 inch, so the allowed gap is a sixth of an inch.
    const int gap = platform::twipsToPixels(250);
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        QList<QRect>& places = it.value();
        // Sorted by top edge, so neighbours in the list are neighbours on screen.
        std::sort(places.begin(), places.end(),
                  [](const QRect& a, const QRect& b) { return a.y() < b.y(); });
        QVERIFY2(places.front().y() <= gap, qPrintable(QString::number(places.front().y())));
        // QRect::bottom() is y + height - 1, so a frame placed directly below the previous one
        // gives a difference of 1.
        for (qsizetype i = 1; i < places.size(); ++i)
            QVERIFY2(places[i].y() - places[i - 1].bottom() <= gap,
                     qPrintable(QStringLiteral("a hole above the value at x %1, y %2")
                                    .arg(places[i].x())
                                    .arg(places[i].y())));
    }
}

// QTEST_MAIN creates a full application object, which the widgets built here need.
QTEST_MAIN(TestShippedPlugins)
#include "test_shipped_plugins.moc"

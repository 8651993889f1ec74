// The plug-in handler with real Tessel objects from their registered library
// and probe plug-ins that record what the host does.
#include "handler_fixture.h"

#include "platform/error.h"

#include <QTabBar>

using namespace orvo;
using namespace orvo::test;
using platform::twipsToPixels;

// Each test builds its own HandlerFixture, so folders, registry, meter and form start fresh; the
// entries are written as a scrambled list and loaded through loadPlugins.
class TestPluginHandler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entriesShareTabsAndTheFirstTabReplacesTheEmptyOne();
    void versionListHoldsOneLinePerKind();
    void onlyMinusOneQualifies_data();
    void onlyMinusOneQualifies();
    void callsInContractOrder();
    void positionsAreInt16_data();
    void positionsAreInt16();
    void failuresEndOnlyTheirEntry_data();
    void failuresEndOnlyTheirEntry();
    void corruptListClosesTheProgram_data();
    void corruptListClosesTheProgram();
    void killApplicationMayReleaseTheHandler_data();
    void killApplicationMayReleaseTheHandler();
    void whichListIsRead_data();
    void whichListIsRead();
    void listWithoutEntriesCreatesNothing_data();
    void listWithoutEntriesCreatesNothing();
    void hostileListIsRefusedWithinItsBound_data();
    void hostileListIsRefusedWithinItsBound();
    void meterComesBackByReference();
    void updateTabsShowsTheSelectedPanel();
    void killMeEndsEverything();
    void relaysToTheMainClass();
    void loadingAgainStartsAfresh();
};

void TestPluginHandler::entriesShareTabsAndTheFirstTabReplacesTheEmptyOne() {
    HandlerFixture f;
    // The addresses name variables the fixture's meter serves: CO2, Temp and EnabledBits::Ready.
    // The first two share a tab, so two tabs and two panels result.
    f.load({{"CO2", "Tessel.clsValue", "Measurement", "CO2", "0", "0"},
            {"Temperature", "Tessel.clsValue", "Measurement", "Temp", "0", "1100"},
            {"Ready", "Tessel.clsValue", "Status", "EnabledBits::Ready"}});
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(f.handler.pluginCount(), 3);
    QCOMPARE(f.tabCaptions(), QStringList({"Measurement", "Status"}));
    // imgTabUBound 2 means panels 1 and 2 besides panel 0, so the initial empty tab was reused
    // rather than kept alongside.
    QCOMPARE(f.tabs->imgTabUBound(), 2);
    QCOMPARE(f.windowOf(0)->parentWidget(), f.tabs->imgTab(1));
    QCOMPARE(f.windowOf(1)->parentWidget(), f.tabs->imgTab(1));
    QCOMPARE(f.windowOf(2)->parentWidget(), f.tabs->imgTab(2));
    // The Y text 1100 is read in twips and lands at twipsToPixels(1100).
    QCOMPARE(f.windowOf(1)->y(), twipsToPixels(1100));
    QCOMPARE(f.windowOf(0)->y(), 0);
    // loadPlugins ends with UpdateTabs: the selected first tab's panel shows.
    QVERIFY(f.tabs->imgTab(1)->isVisibleTo(f.tabs));
    QVERIFY(!f.tabs->imgTab(2)->isVisibleTo(f.tabs));
}

void TestPluginHandler::versionListHoldsOneLinePerKind() {
    HandlerFixture f;
    // Two Tessel entries and two probe classes that report the same kind name, Probe.
    f.load({{"a", "Tessel.clsValue"},
            {"b", "Probe.Plugin"},
            {"c", "Probe.Twin"},
            {"d", "Tessel.clsValue", "Measurement", "Temp"}});
    QCOMPARE(f.handler.pluginCount(), 4);
    // There is one line per kind name, in order of first appearance. Probe.Plugin and Probe.Twin
    // both report Probe, so only Plugin's id 1.0 is listed and Twin's 2.0 is not.
    QCOMPARE(f.handler.PluginVersionName(), QStringList({"Tessel", "Probe"}));
    QCOMPARE(f.handler.PluginVersionId(), QStringList({"2009-02-24", "1.0"}));
    QVERIFY(!f.calls(2).contains("VersionId")); // a known kind is not asked again
}

void TestPluginHandler::onlyMinusOneQualifies_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("kept");
    // An empty address makes the probe answer -1 from setMeterSpec; this is the only row that
    // keeps it.
    QTest::newRow("-1") << "Probe.Plugin"
                        << "" << true;
    QTest::newRow("1 is not -1") << "Probe.Plugin"
                                 << "one" << false;
    QTest::newRow("0") << "Probe.Plugin"
                       << "zero" << false;
    // A Tessel.clsValue given a variable the meter does not serve is refused in the same way.
    QTest::newRow("Tessel, function the meter lacks") << "Tessel.clsValue"
                                                      << "Missing" << false;
}

void TestPluginHandler::onlyMinusOneQualifies() {
    QFETCH(QString, file);
    QFETCH(QString, address);
    QFETCH(bool, kept);
    HandlerFixture f;
    // The first entry is always kept, so the Measurement tab exists in every row and the count
    // shows only whether the second entry was dropped.
    f.load({{"first", "Tessel.clsValue", "Measurement"}, {"P", file, "Other", address}});
    QCOMPARE(f.handler.pluginCount(), kept ? 2 : 1);
    QCOMPARE(f.handler.plugins().size(), kept ? 2 : 1);
    QCOMPARE(f.tabCaptions(),
             kept ? QStringList({"Measurement", "Other"}) : QStringList({"Measurement"}));
    // A refused probe is told KillMe and is then destroyed, in that order.
    if (!kept && file == "Probe.Plugin")
        QCOMPARE(f.probeLog(), QStringList({"P:KillMe", "P:destroyed"}));
}

void TestPluginHandler::callsInContractOrder() {
    HandlerFixture f;
    // The fields after the tab: address empty, x 1, y 2, height 3, width 4.
    f.load({{"P", "Probe.Plugin", "T", "", "1", "2", "3", "4"}});
    // Width is put before Height even though the list gives Height first, and VersionName is asked
    // on both sides of VersionId. setMeterSpec comes before the TabName read that picks the panel
    // for Draw.
    QCOMPARE(f.calls(0),
             QStringList({"Connection", "TabName=T", "PluginName=P", "AddressName=", "X=1", "Y=2",
                          "Width=4", "Height=3", "Parent", "VersionName", "VersionId",
                          "VersionName", "setMeterSpec", "TabName", "Draw:imgTab1"}));
    auto* probe = f.plugin(0);
    QCOMPARE(platform::toObject(platform::invoke(probe, "MeterSeen")), f.meter);
    // The parent given to the plug-in is the handler itself, not the main class.
    QCOMPARE(platform::toObject(platform::invoke(probe, "ParentSeen")), &f.handler);
    QCOMPARE(platform::toObject(platform::invoke(probe, "Panel")), f.tabs->imgTab(1));
}

void TestPluginHandler::positionsAreInt16_data() {
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("put"); // the X put, empty when the text is refused
    // The X text is trimmed and rounded half to even, and it must fit qint16 after rounding:
    // 32767.5 rounds to 32768 and is refused, while -32768 is accepted.
    QTest::newRow("blanks around") << " 12 "
                                   << "X=12";
    QTest::newRow("half to even, down") << "12.5"
                                        << "X=12";
    QTest::newRow("half to even, up") << "13.5"
                                      << "X=14";
    QTest::newRow("lowest") << "-32768"
                            << "X=-32768";
    QTest::newRow("rounds out of range") << "32767.5"
                                         << "";
    QTest::newRow("out of range") << "40000"
                                  << "";
    QTest::newRow("not a number") << "left"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
    // Only decimal text is accepted, so 0x10 is refused rather than read as 16.
    QTest::newRow("hexadecimal") << "0x10"
                                 << "";
}

void TestPluginHandler::positionsAreInt16() {
    QFETCH(QString, x);
    QFETCH(QString, put);
    HandlerFixture f;
    f.load({{"P", "Probe.Plugin", "T", "", x}});
    // A refused position still leaves the plug-in counted, because it was created before X was
    // put.
    QCOMPARE(f.handler.pluginCount(), 1);
    const QStringList calls = f.calls(0);
    if (!put.isEmpty()) {
        QVERIFY(calls.contains(put));
        QVERIFY(calls.contains("Draw:imgTab1"));
        return;
    }
    // Stopped silently after AddressName: in the list, never drawn.
    QCOMPARE(calls.back(), "AddressName=");
    // The captions stay at the single empty initial tab because nothing was drawn.
    QCOMPARE(f.tabCaptions(), QStringList({""}));
    QVERIFY(f.messages.shown.isEmpty());
}

void TestPluginHandler::failuresEndOnlyTheirEntry_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("told"); // what the message says of the entry; empty: no message
    // Rows down to Plain.Library fail at creation and leave only Good; the probe rows are created
    // and then dropped silently but still counted, which gives 2.
    QTest::newRow("unknown program identifier")
        << "Nobody.Here"
        << "" << 1 << QStringList{"Good"}
        << "Nobody.Here: ActiveX component can't create object: Nobody.Here (not registered in "
           "REGISTRY)";
    QTest::newRow("library that does not load")
        << "Broken.Plugin"
        << "" << 1 << QStringList{"Good"} << "Broken.Plugin: ActiveX component can't create object";
    QTest::newRow("library missing") << "Gone.Plugin"
                                     << "" << 1 << QStringList{"Good"} << "gone.so";
    QTest::newRow("library that is no plug-in")
        << "Plain.Library"
        << "" << 1 << QStringList{"Good"} << "is no plug-in library: it has no DllGetClassObject";
    // Created, then failing in the contract: ended silently, entry by entry.
    QTest::newRow("no members at all") << "Probe.Bare"
                                       << "" << 2 << QStringList{"Good"} << "";
    QTest::newRow("raises in a put") << "Probe.Plugin"
                                     << "throw:Parent" << 2 << QStringList{"Good"} << "";
    QTest::newRow("raises in setMeterSpec")
        << "Probe.Plugin"
        << "throw:setMeterSpec" << 2 << QStringList{"Good"} << "";
    // A raise in Draw comes after the tab was made, so Bad stays as the first caption.
    QTest::newRow("raises in Draw, its tab stays")
        << "Probe.Plugin"
        << "throw:Draw" << 2 << QStringList{"Bad", "Good"} << "";
}

void TestPluginHandler::failuresEndOnlyTheirEntry() {
    QFETCH(QString, file);
    QFETCH(QString, address);
    QFETCH(int, count);
    QFETCH(QStringList, tabs);
    QFETCH(QString, told);
    HandlerFixture f;
    // A file that is no shared library, a path with no file, and a real library without the entry
    // point are registered beside the components orvo-regsvr wrote.
    QVERIFY(test::writeFile(f.program.filePath("broken.so"), "not a library"));
    // The registry is loaded first, so saving keeps the existing entries and adds the three new
    // ones.
    platform::ComponentRegistry registry(f.registryPath());
    QVERIFY(registry.load());
    registry.add("Broken.Plugin", f.program.filePath("broken.so"));
    registry.add("Gone.Plugin", f.program.filePath("gone.so"));
    registry.add("Plain.Library", PLAIN_LIBRARY_PATH);
    QVERIFY(registry.save());

    f.load({{"B", file, "Bad", address}, {"G", "Tessel.clsValue", "Good"}});
    QCOMPARE(f.handler.pluginCount(), count);
    QCOMPARE(f.tabCaptions(), tabs);
    // Good is the last plug-in, and its window sits on the last tab's panel: panel 1 when Bad left
    // no tab, panel 2 when it did.
    QCOMPARE(f.windowOf(count - 1)->parentWidget(), f.tabs->imgTab(tabs.size()));
    QCOMPARE(f.main.killed, 0);
    if (told.isEmpty()) {
        QVERIFY(f.messages.shown.isEmpty());
        return;
    }
    // One message, and the same words in the log; the program goes on.
    told.replace("REGISTRY", f.registryPath());
    QCOMPARE(f.messages.shown.size(), 1);
    const QString shown = f.messages.texts()[0];
    QVERIFY2(shown.startsWith("Some plug-ins could not be created; the program goes on without "
                              "them.\n" +
                              file + ": ") &&
                 shown.contains(told),
             qPrintable(shown));
    // The log line reuses the message's second line, the one naming the entry, after a fixed
    // prefix.
    QCOMPARE(f.main.logged, QStringList{"Couldn't create plug-in " + shown.section('\n', 1)});
}

void TestPluginHandler::corruptListClosesTheProgram_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray entry = entryText({"P", "Probe.Plugin"});
    // The rows have the root tag missing at the end, missing at the start, and the text cut at 40
    // bytes in the middle of an entry.
    QTest::newRow("last tagged line is not the root, entries complete")
        << "<MeterPlugins>\r\n" + entry;
    QTest::newRow("first tagged line is not the root") << entry + "</MeterPlugins>\r\n";
    QTest::newRow("truncated") << ("<MeterPlugins>\r\n" + entry).left(40);
}

void TestPluginHandler::corruptListClosesTheProgram() {
    QFETCH(QByteArray, text);
    HandlerFixture f;
    f.writeDefaultList(text);
    // A corrupt list is fatal: one Ok box, KillApplication called once, and no plug-in created, so
    // the probe log stays empty.
    f.handler.loadPlugins();
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].text, "The function specification file is corrupt. Please "
                                       "reinstall the application or contact support.");
    QCOMPARE(f.messages.shown[0].title, platform::defaultMessageTitle());
    QCOMPARE(f.messages.shown[0].buttons, platform::MessageButtons::Ok);
    QCOMPARE(f.main.killed, 1);
    QCOMPARE(f.handler.pluginCount(), 0);
    QVERIFY(f.probeLog().isEmpty());
}

namespace {
// A main window whose KillApplication releases the handler at once, as the
// program's shut-down does.
class ReleasingMainClass : public QObject {
    Q_OBJECT
public:
    // Destroys the handler while its own loadPlugins call is still running, because loadPlugins
    // calls KillApplication on a fatal list.
    Q_INVOKABLE void KillApplication() { handler.reset(); }
    std::unique_ptr<clsPluginHandler> handler = std::make_unique<clsPluginHandler>();
};
} // namespace

void TestPluginHandler::killApplicationMayReleaseTheHandler_data() {
    QTest::addColumn<bool>("corrupt");
    QTest::newRow("corrupt list") << true;
    QTest::newRow("unreadable list") << false;
}

void TestPluginHandler::killApplicationMayReleaseTheHandler() {
    QFETCH(bool, corrupt);
    HandlerFixture f;
    // Without this write neither list exists, which is the unreadable case; with it, the list has
    // an unclosed entry.
    if (corrupt)
        f.writeDefaultList("<MeterPlugins>\r\n<Plugin>\r\n");
    ReleasingMainClass main;
    main.handler->MainClass(&main);
    main.handler->ZAVPluginFile(f.perMachineListPath());
    main.handler->loadPlugins();
    QVERIFY(!main.handler);
    QCOMPARE(f.messages.shown.size(), 1);
}

void TestPluginHandler::whichListIsRead_data() {
    QTest::addColumn<QString>("perMachine"); // none, empty, folder or a list
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<QString>("created"); // the plug-in created, or "fatal:LIST:REASON"
    // For perMachine, none leaves the file absent, empty writes zero bytes, and folder makes a
    // directory at the list path.
    QTest::newRow("per-machine list first") << "list" << true << "machine";
    QTest::newRow("empty per-machine list: default") << "empty" << true << "default";
    QTest::newRow("no per-machine list: default") << "none" << true << "default";
    QTest::newRow("empty per-machine list, no default")
        << "empty" << false << "fatal:default:it does not exist";
    QTest::newRow("nothing at all") << "none" << false << "fatal:default:it does not exist";
    QTest::newRow("per-machine list unreadable")
        << "folder" << true << "fatal:machine:it is not a file";
}

void TestPluginHandler::whichListIsRead() {
    QFETCH(QString, perMachine);
    QFETCH(bool, withDefault);
    QFETCH(QString, created);
    HandlerFixture f;
    // The main window writes the path with backslashes.
    f.handler.ZAVPluginFile(QString(f.perMachineListPath()).replace('/', '\\'));
    if (withDefault)
        f.writeDefaultList(listText({{"default", "Probe.Plugin"}}));
    if (perMachine == "list")
        f.writePerMachineList(listText({{"machine", "Probe.Plugin"}}));
    else if (perMachine == "empty")
        QVERIFY(test::writeFile(f.perMachineListPath(), {}));
    else if (perMachine == "folder")
        QVERIFY(QDir().mkpath(f.perMachineListPath()));
    f.handler.loadPlugins();
    if (created.startsWith("fatal")) {
        // Readable words naming the list that failed, and why.
        const QStringList fatal = created.split(':');
        // The middle field of a fatal row picks which path the message must name, and the last
        // field is the reason.
        const QString list = fatal[1] == "machine" ? f.perMachineListPath() : f.defaultListPath();
        QCOMPARE(f.messages.shown.size(), 1);
        QCOMPARE(f.messages.shown[0].text,
                 "The plug-in list " + list + " cannot be opened: " + fatal[2] +
                     ". Reinstall the program or ask the supplier for help.");
        QCOMPARE(f.messages.shown[0].buttons, platform::MessageButtons::Ok);
        QCOMPARE(f.main.killed, 1);
        QCOMPARE(f.handler.pluginCount(), 0);
        QVERIFY(!QFile::exists(f.defaultListPath()) || withDefault); // never created
        return;
    }
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(f.handler.pluginCount(), 1);
    // The name of the created plug-in shows which list was read.
    QVERIFY(f.calls(0).contains("PluginName=" + created));
}

void TestPluginHandler::listWithoutEntriesCreatesNothing_data() {
    QTest::addColumn<QByteArray>("stored");
    // None of these rows yields an entry after unscrambling: no bytes, random bytes, or a list
    // stored in the clear. Unlike a corrupt list, this is not fatal.
    QTest::newRow("empty default list") << QByteArray();
    QTest::newRow("unscrambled garbage") << QByteArray("\x13\x99\xFE random bytes \x01\x02");
    QTest::newRow("a plain list, not scrambled") << listText({{"P", "Probe.Plugin"}});
}

void TestPluginHandler::listWithoutEntriesCreatesNothing() {
    QFETCH(QByteArray, stored);
    HandlerFixture f;
    QVERIFY(test::writeFile(f.defaultListPath(), stored));
    f.handler.loadPlugins();
    QCOMPARE(f.handler.pluginCount(), 0);
    QVERIFY(f.probeLog().isEmpty());
    QCOMPARE(f.main.killed, 0);
    QCOMPARE(f.tabCaptions(), QStringList({""}));
    // Said in the log, so that an empty window has an explanation.
    QCOMPARE(f.main.logged,
             QStringList{"The plug-in list " + f.defaultListPath() + " yields no plug-in"});
}

void TestPluginHandler::hostileListIsRefusedWithinItsBound_data() {
    QTest::addColumn<QByteArray>("list"); // as the author wrote it, before scrambling
    QTest::addColumn<QString>("reason");
    // 1024 × 1024 + 1 = 1048577 bytes, one over the bound, so the list is refused by size alone.
    QTest::newRow("1 MiB and one byte of line ends")
        << QByteArray(1024 * 1024 + 1, '\n') << "it is larger than 1 MiB";
    QByteArray nested = "<MeterPlugins>\n";
    // 1001 rounds add 2002 Plugin tags, over the count bound, in a text far below 1 MiB.
    for (int i = 0; i < 1001; ++i)
        nested += "<Plugin>\n<Plugin>\n";
    QTest::newRow("1001 plug-ins nested") << nested + "</MeterPlugins>\n"
                                          << "it names more than 1000 plug-ins";
}

void TestPluginHandler::hostileListIsRefusedWithinItsBound() {
    QFETCH(QByteArray, list);
    QFETCH(QString, reason);
    HandlerFixture f;
    f.writeDefaultList(list);
    f.handler.loadPlugins();
    QCOMPARE(f.messages.texts(),
             QStringList{"The plug-in list " + f.defaultListPath() + " cannot be opened: " +
                         reason + ". Reinstall the program or ask the supplier for help."});
    QCOMPARE(f.main.killed, 1);
    QCOMPARE(f.handler.pluginCount(), 0);
    // The list is refused before any plug-in is created.
    QVERIFY(f.probeLog().isEmpty());
}

void TestPluginHandler::meterComesBackByReference() {
    HandlerFixture f;
    // The swapper hands back OtherMeter, which the handler keeps and passes on to the next
    // plug-in's setMeterSpec.
    f.load({{"swapper", "Probe.Plugin", "T", "swap"}, {"next", "Probe.Plugin", "T"}});
    QObject* other = platform::toObject(platform::invoke(f.plugin(0), "OtherMeter"));
    QCOMPARE(f.handler.MeterSpec(), other);
    QCOMPARE(platform::toObject(platform::invoke(f.plugin(1), "MeterSeen")), other);
    // The handed-back object dies with its plug-in; the handler does not dangle.
    f.handler.KillMe();
    QVERIFY(!f.handler.MeterSpec());
}

void TestPluginHandler::updateTabsShowsTheSelectedPanel() {
    HandlerFixture f;
    f.load({{"a", "Probe.Plugin", "One"}, {"b", "Probe.Plugin", "Two"}});
    f.tabs->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.tabs));
    QTabBar* strip = f.tabs->tabMain();
    // The panel starts 500 twips below the strip's top and is 100 twips narrower and 500 twips
    // shorter than the strip.
    const QRect expected(0, twipsToPixels(500), strip->width() - twipsToPixels(100),
                         strip->height() - twipsToPixels(500));
    QCOMPARE(f.tabs->imgTab(1)->geometry(), expected);
    // Clicking the second tab hides panel 1 and shows panel 2 with the same rectangle.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
    QVERIFY(!f.tabs->imgTab(1)->isVisible());
    QVERIFY(f.tabs->imgTab(2)->isVisible());
    QCOMPARE(f.tabs->imgTab(2)->geometry(), expected);
}

void TestPluginHandler::killMeEndsEverything() {
    HandlerFixture f;
    // Entry k raises from KillMe, and b must still be told KillMe after it.
    f.load({{"a", "Tessel.clsValue"},
            {"k", "Probe.Plugin", "Other", "throw:KillMe"},
            {"b", "Probe.Plugin", "Other"}});
    QPointer<QWidget> window = f.windowOf(0);
    QPointer<QObject> tessel = f.plugin(0);
    QVERIFY(window && tessel);
    f.handler.KillMe();
    // KillMe destroys the tab form, so the fixture's QPointer reads null and the handler no longer
    // holds a form.
    QVERIFY(f.tabs.isNull());
    QVERIFY(!f.handler.tabForm());
    QVERIFY(window.isNull());
    QVERIFY(tessel.isNull());
    QCOMPARE(f.handler.pluginCount(), 0);
    QVERIFY(f.handler.plugins().isEmpty());
    // A plug-in raising from KillMe does not stop the others.
    QCOMPARE(f.probeLog(), QStringList({"k:KillMe", "k:destroyed", "b:KillMe", "b:destroyed"}));
    // With everything gone, UpdateTabs, UpdatePlugins and a second KillMe must still return
    // without a form or plug-ins.
    f.handler.UpdateTabs();
    f.handler.UpdatePlugins();
    f.handler.KillMe();
}

void TestPluginHandler::relaysToTheMainClass() {
    HandlerFixture f;
    QObject variable;
    // Members are found by name without regard to case, so setstatus reaches the same member; the
    // missing tooltip argument arrives empty.
    platform::invoke(&f.handler, "SetStatus", {2, "CO2", "ppm"});
    platform::invoke(&f.handler, "setstatus", {3, "Mode"});
    platform::invoke(&f.handler, "AddToSaveList", {platform::fromObject(&variable)});
    QCOMPARE(f.main.status, QStringList({"2|CO2|ppm", "3|Mode|"}));
    QCOMPARE(f.main.saved, QList<QObject*>{&variable});
    // With no main class, the relay raises Error instead of doing nothing.
    f.handler.MainClass(nullptr);
    QVERIFY_THROWS_EXCEPTION(Error, platform::invoke(&f.handler, "SetStatus", {2, "x"}));
}

void TestPluginHandler::loadingAgainStartsAfresh() {
    HandlerFixture f;
    // Version names follow load order, so Probe comes first here.
    f.load({{"a", "Probe.Plugin", "T"}, {"b", "Tessel.clsValue", "T"}});
    QCOMPARE(f.handler.PluginVersionName(), QStringList({"Probe", "Tessel"}));
    f.handler.KillMe();
    // KillMe destroyed the form, so a new one must be given before loading again.
    f.tabs = new frmTabs;
    f.handler.setTabForm(f.tabs);
    f.load({{"c", "Tessel.clsValue", "T"}});
    // Only Tessel remains, which shows that the version names are cleared between loads.
    QCOMPARE(f.handler.PluginVersionName(), QStringList({"Tessel"}));
    QCOMPARE(f.handler.pluginCount(), 1);
    QCOMPARE(f.tabCaptions(), QStringList({"T"}));
}

QTEST_MAIN(TestPluginHandler)
#include "test_plugin_handler.moc"

// A termination signal while a message box, dialog or menu is open: the boxes
// close, the handlers that opened them run to their end, and the program
// ends through its ordinary shut-down with status 0.
#include "comm/connection_router.h"
#include "platform/paths.h"
#include "plugin_host/plugin_handler.h"
#include "pontis/simulated_meter/profile_resolver.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "shell/frm_connect.h"
#include "shell/program.h"
#include "shell/update_check.h"
#include "support/files.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>

using namespace orvo;
using Fault = SimulatedMeter::Fault;
using Kind = SimulatedMeter::Request::Kind;

// Qt Test runs each slot ending in _data first to fill a table, then the test slot of the same
// name once per row.
class TestShutDown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalInsideABoxEndsTheProgram_data();
    void signalInsideABoxEndsTheProgram();
    void aCycleOnTheWireEndsCleanly_data();
    void aCycleOnTheWireEndsCleanly();
};

namespace {

// The program as main() runs it, on the shipped program folder and the demo
// meter, with its data folder in a temporary directory.
struct Run {
    // Becomes the data folder, so the main log read by logMessages lands here; as the first member
    // it is destroyed last, after the destructor has ended the program and cleared the override
    // that names it.
    QTemporaryDir data;
    QTemporaryDir updateFolder;
    // Read from the environment variable; used as the program folder override and as the root of
    // the profile and definitions loaded into the meter.
    QString program = qEnvironmentVariable("ORVO_PROGRAM_DIR");
    // Shared with the SimulatorTransport given to the link, so the test can still move the meter's
    // clock, set faults and memory, and read the requests it received.
    std::shared_ptr<SimulatedMeter> meter = std::make_shared<SimulatedMeter>();
    // Held by pointer so the destructor can end the program before the folder overrides are
    // cleared.
    std::unique_ptr<Program> orvo;
    // Turns null when the window is destroyed; tick and connectAndIdentify test it before touching
    // the window.
    QPointer<mdiMain> w;

    // The overrides and the profile are set before Program is built, so the program starts on the
    // temporary data folder and the shipped program folder. With the manual clock the meter's time
    // moves only through advance().
    Run() {
        platform::setDataFolderOverride(data.path());
        platform::setProgramFolderOverride(program);
        loadProfileWithDefinitions(*meter, program + "/zentor-demo.profile",
                                   program + "/Definitions");
        meter->setManualClock(true);
        orvo = std::make_unique<Program>();
        w = orvo->window();
        w->connectionRouter()->link()->setTransport(std::make_unique<SimulatorTransport>(meter));
    }
    // The program is destroyed while the overrides still name live folders; they are reset only
    // afterwards.
    ~Run() {
        orvo.reset();
        platform::setProgramFolderOverride({});
        platform::setDataFolderOverride({});
    }

    void chooseMeter() {
        w->mnuConnect_Click();
        w->connectDialog()->lstMeterType()->setCurrentIndex(0);
        w->connectDialog()->cmdConnect_Click();
    }
    // Moves the meter's clock 500 ms and runs the memory timer's handler directly, then waits up
    // to 10 s for the cycle to end; the !w test ends the wait at once if the window was destroyed
    // meanwhile.
    void tick() {
        meter->advance(500);
        w->tmrUpdateMem_Timer();
        // The cycle's requests run on the link thread.
        QTRY_VERIFY_WITH_TIMEOUT(!w || !w->connectionRouter()->Updating(), 10000);
    }
    // One connection tick, then at most five update ticks until a backup is ready, stopping early
    // if the window is gone.
    void connectAndIdentify() {
        chooseMeter();
        w->tmrConnection_Timer();
        for (int i = 0; i < 5 && w && !w->backupReady(); ++i)
            tick();
    }
    // An update server that refuses the connection.
    void checkForUpdates() {
        // Listening and then closing finds a local port with nothing listening on it, so the
        // check's connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QFile ini(updateFolder.filePath("update.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("host = 127.0.0.1\nport = " + QByteArray::number(port) + "\ntimeout = 5000\n");
        ini.close();
        w->updateCheck()->start(updateFolder.path());
    }
    QStringList logMessages() const { return test::mainLogMessages(data.path()); }
};

} // namespace

// An empty box selects the watcher's connect-dialog case, and startsWith("") holds for any text
// seen.
void TestShutDown::signalInsideABoxEndsTheProgram_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("box"); // the start of the text of the box open at the signal
    QTest::addColumn<int>("signal");
    QTest::newRow("connect fails, SIGTERM") << "connect fails"
                                            << "Couldn't connect to ORVO interface" << int(SIGTERM);
    QTest::newRow("no meter type chosen, SIGINT")
        << "no choice"
        << "You have to chose a meter type" << int(SIGINT);
    QTest::newRow("watchdog, SIGTERM") << "watchdog"
                                       << "Lost connection to meter" << int(SIGTERM);
    QTest::newRow("prototype warning, SIGTERM")
        << "prototype"
        << "Warning!\r\nThis meter is a prototype." << int(SIGTERM);
    QTest::newRow("restore question, SIGTERM") << "restore"
                                               << "Do you really want to restore" << int(SIGTERM);
    QTest::newRow("update check, SIGTERM") << "update"
                                           << "Check for update failed: " << int(SIGTERM);
    QTest::newRow("connect dialog, SIGTERM") << "dialog"
                                             << "" << int(SIGTERM);
    QTest::newRow("file menu open, SIGTERM") << "menu"
                                             << "&File" << int(SIGTERM);
}

// Each step is posted with singleShot(0) so it runs inside exec(); a box it opens runs a nested
// event loop in which the 20 ms watcher still fires, finds the box, menu or dialog, records its
// text and raises the row's signal.
void TestShutDown::signalInsideABoxEndsTheProgram() {
    QFETCH(QString, steps);
    QFETCH(QString, box);
    QFETCH(int, signal);
    Run run;
    QPointer<mdiMain> w = run.w;

    // What the person sees when the signal comes: a message box, or the
    // (modeless) connect dialog.
    QString seen;
    // The watcher keeps firing until exec() returns, so this flag keeps the signal to one.
    bool raised = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (raised)
            return;
        // A modal message box is looked for first, then an open popup menu, and only for rows with
        // an empty box the visible connect dialog; anything else waits for the next tick.
        if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            seen = shown->text();
        else if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            seen = menu->title();
        else if (box.isEmpty() && w && w->connectDialog() && w->connectDialog()->isVisible())
            seen = "";
        else
            return;
        // Set before raise, so a tick arriving while the signal is handled raises nothing more.
        raised = true;
        ::raise(signal);
    });
    watcher.start(20);
    bool timedOut = false;
    // After 30 s the loop ends with status 1 and timedOut set, so a program that never shuts down
    // fails instead of hanging.
    QTimer::singleShot(30000, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });

    // With w as context the step is dropped if the window is destroyed before the loop starts.
    QTimer::singleShot(0, w, [&] {
        w->tmrSplash_Timer();
        // The request record starts empty after the splash, so the last-request checks see only
        // this run's traffic.
        run.meter->clearRequests();
        if (steps == "connect fails") {
            run.meter->scheduleFault(Fault::TimeOut, 1);
            run.chooseMeter();
        } else if (steps == "no choice") {
            w->mnuConnect_Click();
            w->connectDialog()->cmdConnect_Click();
        } else if (steps == "watchdog") {
            run.connectAndIdentify();
            // The meter stays silent for one cycle; faults are cleared before the error timer
            // runs, so the requests sent at shut-down are answered.
            run.meter->scheduleFault(Fault::Silent, -1);
            run.tick();
            run.meter->resetFaults();
            w->tmrError_Timer();
        } else if (steps == "prototype") {
            // The memory is changed before identification so that identifying ends in the
            // prototype row's box.
            run.meter->poke(false, 8, QByteArray::fromHex("010AFF00"));
            run.connectAndIdentify();
        } else if (steps == "restore") {
            run.connectAndIdentify();
            w->mnuRestore_Click();
        } else if (steps == "update") {
            run.checkForUpdates();
        } else if (steps == "menu") {
            // Activating the first menu-bar action opens its popup, which the watcher finds as the
            // active popup widget.
            w->menuBar()->setActiveAction(w->menuBar()->actions().value(0));
        } else {
            w->mnuConnect_Click();
        }
    });
    // Returns the status passed to exit(): 0 from the program's ordinary end, 1 from the 30 s
    // guard.
    const int status = QApplication::exec();
    watcher.stop();

    QVERIFY(!timedOut);
    QVERIFY(raised);
    QVERIFY2(seen.startsWith(box), qPrintable(seen));
    QCOMPARE(status, 0);
    QVERIFY(w.isNull()); // the window is gone, so the program ends
    // The last two log entries show the program closed by its ordinary path.
    QCOMPARE(run.logMessages().mid(run.logMessages().size() - 2),
             (QStringList{"Closed applcation", ""}));
    const auto& requests = run.meter->requests();
    QVERIFY(!requests.empty());
    // The meter's last request was a power-mode change, and its power mode is 0 afterwards.
    QCOMPARE(requests.back().kind, Kind::PowerMode);
    QCOMPARE(run.meter->powerMode(), 0);
}

void TestShutDown::aCycleOnTheWireEndsCleanly_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Disconnect") << "disconnect";
    QTest::newRow("the window closed") << "close";
    QTest::newRow("SIGTERM") << "signal";
    QTest::newRow("the plug-ins unloaded") << "unload";
}

// The meter answers slowly, and the window's cycle has a request on the wire
// when the person disconnects, closes the window, the program is told to end
// or the plug-ins go: the cycle ends after that request, nothing acts on its
// reply, and the program ends as it always does.
void TestShutDown::aCycleOnTheWireEndsCleanly() {
    QFETCH(QString, how);
    Run run;
    QPointer<mdiMain> w = run.w;
    bool timedOut = false;
    QTimer::singleShot(30000, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    bool inFlight = false;
    // With 40 ms of latency per request, the cycle started by tmrUpdateMem_Timer is still on the
    // wire when the row's action runs; inFlight records that this case arose.
    QTimer::singleShot(0, w, [&] {
        w->tmrSplash_Timer();
        run.connectAndIdentify();
        run.meter->setLineTiming(LineTiming{.latencyMs = 40});
        run.meter->advance(500);
        w->tmrUpdateMem_Timer();
        inFlight = w->connectionRouter()->cycleInFlight();
        if (how == "disconnect") {
            w->mnuConnect_Click();
            // Updating() is already false right after the disconnect, while the request is still
            // on the wire.
            QVERIFY(!w->connectionRouter()->Updating());
            w->close();
        } else if (how == "close") {
            w->close();
        } else if (how == "signal") {
            ::raise(SIGTERM);
        } else {
            // The plug-ins are unloaded first and the window is closed 300 ms later.
            w->pluginHandler()->KillMe();
            QTimer::singleShot(300, w, [&] { w->close(); });
        }
    });
    const int status = QApplication::exec();

    QVERIFY(!timedOut);
    QVERIFY(inFlight);
    QCOMPARE(status, 0);
    QVERIFY(w.isNull());
    const QStringList log = run.logMessages();
    QCOMPARE(log.mid(log.size() - 2), (QStringList{"Closed applcation", ""}));
    // No log line mentions a read cycle, so the reply of the request on the wire was not acted on.
    QVERIFY2(log.filter("Read cycle").isEmpty(), qPrintable(log.join('\n')));
    const auto& requests = run.meter->requests();
    QCOMPARE(requests.back().kind, Kind::PowerMode);
    QCOMPARE(run.meter->powerMode(), 0);
}

QTEST_MAIN(TestShutDown)
#include "test_shut_down.moc"

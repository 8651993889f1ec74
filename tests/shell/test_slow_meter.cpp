// The window on a meter behind a slow adapter: the link waits, the window
// does not.
#include "shell/status_panel.h"
#include "shell_fixture.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace orvo;

class TestSlowMeter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theEventLoopRunsWhileACycleReads();
};

namespace {

// Counts the turns of the event loop it gets, one a millisecond at most.
struct Heartbeat {
    QTimer timer;
    int beats = 0;
    Heartbeat() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++beats; });
        timer.start();
    }
};

} // namespace

// 40 more EEPROM pages every cycle, 16 ms of adapter latency a request and a
// paced 115200-baud line: a cycle takes tens of milliseconds on the link
// thread, and the window's event loop turns all the while.
void TestSlowMeter::theEventLoopRunsWhileACycleReads() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    clsConnectionRouter* router = f.window->connectionRouter();
    const qint32 pages = router->EEPROMSize() / 16;
    QVERIFY(pages >= 48);
    for (qint32 page = pages - 40; page < pages; ++page)
        router->RegisterRead(page, false, nullptr, 500);
    f.meter->poke(false, (pages - 1) * 16, QByteArray("last page"));
    f.meter->setLineTiming(LineTiming{.latencyMs = 16, .paceBaud = 115200});

    f.meter->advance(500);
    Heartbeat heartbeat;
    f.window->tmrUpdateMem_Timer();
    const int beatsAtStart = heartbeat.beats;
    QVERIFY(router->cycleInFlight());
    QTRY_VERIFY_WITH_TIMEOUT(!router->Updating(), 30000);
    QVERIFY2(heartbeat.beats - beatsAtStart >= 2,
             qPrintable(QString::number(heartbeat.beats - beatsAtStart)));
    QCOMPARE(router->eepromImage().mid((pages - 1) * 16, 9), QByteArray("last page"));
    QCOMPARE(f.window->statusPanel(1)->text(), "Connected");
}

QTEST_MAIN(TestSlowMeter)
#include "test_slow_meter.moc"

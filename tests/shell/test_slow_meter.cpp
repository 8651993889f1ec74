// The window on a meter behind a slow adapter: the link waits, the window
// does not.
#include "setfile/set_file.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "shell/status_panel.h"
#include "shell_fixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

using namespace orvo;

class TestSlowMeter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theEventLoopRunsWhileACycleReads();
    void anUploadShowsHowFarItIs();
    void closingEndsAnUploadAfterItsRequest();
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

// A set file that marks the whole EEPROM with the meter's own bytes (it
// refuses settings out of range, and every page is written all the same).
QString wholeEepromFile(test::ShellFixture& f, QByteArray* written = nullptr) {
    const QByteArray data = f.meter->eeprom();
    const QString path = f.data.filePath("whole.set");
    if (!writeSetFile(path, setFileText(SetFileImage{data, QByteArray(data.size(), '\xFF')})))
        return QString();
    if (written)
        *written = data;
    return path;
}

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

// Every page of the EEPROM written at 5 ms a request: the status bar counts
// the pages, the event loop turns, and the end is told as always.
void TestSlowMeter::anUploadShowsHowFarItIs() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    QByteArray written;
    const QString path = wholeEepromFile(f, &written);
    QVERIFY(!path.isEmpty());
    const int pages = f.window->connectionRouter()->EEPROMSize() / 16;
    QStringList shown;
    QObject::connect(f.window->connectionRouter(), &clsConnectionRouter::bulkProgress,
                     [&] { shown << f.window->statusPanel(1)->text(); });
    f.meter->setLineTiming(LineTiming{.latencyMs = 5});

    f.desktop.paths.push_back(path);
    Heartbeat heartbeat;
    f.window->mnuOpen_Click();
    QVERIFY(f.window->uploading());
    QCOMPARE(f.window->statusPanel(1)->text(),
             QStringLiteral("Uploading: 0 of %1 pages").arg(pages));
    const int beatsAtStart = heartbeat.beats;
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->uploading(), 30000);
    QVERIFY(heartbeat.beats - beatsAtStart >= 2);
    // Page by page, as far as the window got round to showing them.
    const QRegularExpression text(QStringLiteral("Uploading: (\\d+) of %1 pages").arg(pages));
    int last = 0, between = 0;
    for (const QString& seen : shown) {
        const QRegularExpressionMatch m = text.match(seen);
        QVERIFY2(m.hasMatch(), qPrintable(seen));
        QVERIFY(m.captured(1).toInt() >= last);
        last = m.captured(1).toInt();
        between += last > 0 && last < pages ? 1 : 0;
    }
    QVERIFY2(between > 10, qPrintable(shown.join(" | ")));
    QCOMPARE(last, pages);
    QCOMPARE(f.messages.texts(), QStringList{"Setfile \"" + path + "\" uploaded"});
    QCOMPARE(f.meter->eeprom(), written);
}

// The window closes while the upload writes: it asks nothing new, ends after
// the request on the wire, and the log says how far the upload got.
void TestSlowMeter::closingEndsAnUploadAfterItsRequest() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    const QString path = wholeEepromFile(f);
    QVERIFY(!path.isEmpty());
    f.meter->setLineTiming(LineTiming{.latencyMs = 5});
    int told = 0;
    QObject::connect(f.window->connectionRouter(), &clsConnectionRouter::bulkProgress,
                     [&] { ++told; });
    f.desktop.paths.push_back(path);
    f.window->mnuOpen_Click();
    // The meter is the link thread's until the upload has ended.
    QTRY_VERIFY(told >= 3);
    f.window->close();
    QVERIFY(!f.window->uploading());
    const int writes = f.requests(SimulatedMeter::Request::Kind::Write);
    QVERIFY(writes < f.window->connectionRouter()->EEPROMSize() / 16);
    QTest::qWait(50);
    QCOMPARE(f.requests(SimulatedMeter::Request::Kind::Write), writes);
    QVERIFY(f.messages.shown.isEmpty());
    const QStringList failed = f.logMessages().filter("not wholly uploaded");
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.front().contains(clsSetFile::stoppedText()), qPrintable(failed.front()));
    QCOMPARE(f.meter->requests().back().kind, SimulatedMeter::Request::Kind::PowerMode);
    QCOMPARE(f.meter->powerMode(), 0);
}

QTEST_MAIN(TestSlowMeter)
#include "test_slow_meter.moc"

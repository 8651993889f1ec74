// The whole main window on a real serial line: the link opens a
// pseudo-terminal served by zentor-emu, as it would a link device.
#include "../pontis/emulator_process.h"
#include "shell/status_panel.h"
#include "shell_fixture.h"

#include <QTest>

using namespace orvo;

namespace {

// Queues a write as a plug-in would and hears how it ended.
class WriteOwner : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void WriteIsDone(qint32& address) { done << address; }
    Q_INVOKABLE void WriteFailed(qint32& address, const QString& reason) {
        failed << QStringLiteral("%1: %2").arg(address).arg(reason);
    }
    QList<qint32> done;
    QStringList failed;
};

} // namespace

class TestMainWindowSerial : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectIdentifyUnplugWithAWritePendingAndConnectAgain();
};

void TestMainWindowSerial::connectIdentifyUnplugWithAWritePendingAndConnectAgain() {
    test::ShellFixture f;
    QTemporaryDir line;
    test::EmulatorProcess emulator;
    QString error;
    QVERIFY2(emulator.start({"--profile", f.program + "/zentor-demo.profile", "--link",
                             line.filePath("zentor0")},
                            &error),
             qPrintable(error));
    QVERIFY(QDir(f.data.path()).mkpath("ORVO"));
    QFile ini(f.data.path() + "/ORVO/pontis.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("transport = serial\ndevice = " + line.filePath("zentor0").toUtf8() + "\n");
    ini.close();
    // The link opens what pontis.ini names instead of the in-process meter.
    f.window->connectionRouter()->link()->setTransport(nullptr);

    f.endSplash();
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    QCOMPARE(f.window->statusPanel(1)->text(), "Connected");
    QVERIFY(QFileInfo::exists(f.backupPath("0012D687")));
    QCOMPARE(f.window->connectionRouter()->getDataFromMeter(0x20, 2, false).data(),
             QByteArray::fromHex("0190"));

    // Unplugged mid-run with a write queued: the cycle fails and the
    // watchdog reports the link; the write's owner and the log hear of it.
    WriteOwner owner;
    f.window->connectionRouter()->RegisterQueuedWrite(0x700, QByteArray::fromHex("1234"), false,
                                                      &owner);
    QVERIFY(emulator.command("unplug").startsWith("ok"));
    f.tick();
    QVERIFY(f.window->tmrError()->isActive());
    f.window->tmrError_Timer();
    QCOMPARE(f.messages.texts(), QStringList{"Lost connection to ORVO interface"});
    QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
    QCOMPARE(owner.failed, QStringList{"1792: Lost connection to ORVO interface"});
    QVERIFY(f.logMessages().contains("Queued write to EEPROM address 1792 (2 bytes: 12 34) "
                                     "failed, ended unconfirmed: Lost connection to ORVO "
                                     "interface"));

    // Plugged in again, a connect works at once.
    QVERIFY(emulator.command("plug").startsWith("ok"));
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    QCOMPARE(f.window->statusPanel(1)->text(), "Connected");
}

QTEST_MAIN(TestMainWindowSerial)
#include "test_main_window_serial.moc"

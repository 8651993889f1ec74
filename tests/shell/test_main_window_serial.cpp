// The whole main window on a real serial line: the link opens a
// pseudo-terminal served by zentor-emu, as it would a link device.
#include "../pontis/emulator_process.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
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
    void uploadSaysWhatTheMeterMayHold_data();
    void uploadSaysWhatTheMeterMayHold();
};

namespace {

// zentor-emu on a pseudo-terminal. Started before the window: a fork while
// the link thread waits is more than ThreadSanitizer can follow.
bool startEmulator(test::EmulatorProcess& emulator, const QString& link) {
    QString error;
    if (emulator.start({"--profile",
                        qEnvironmentVariable("ORVO_PROGRAM_DIR") + "/zentor-demo.profile", "--link",
                        link},
                       &error))
        return true;
    qWarning() << "zentor-emu did not start:" << error;
    return false;
}

// The window on zentor-emu through pontis.ini, connected.
bool connectOverTheLine(test::ShellFixture& f, const QString& link) {
    QDir(f.data.path()).mkpath("ORVO");
    QFile ini(f.data.path() + "/ORVO/pontis.ini");
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("transport = serial\ndevice = " + link.toUtf8() + "\n");
    ini.close();
    // The link opens what pontis.ini names instead of the in-process meter.
    f.window->connectionRouter()->link()->setTransport(nullptr);
    f.endSplash();
    f.connectAndIdentify();
    return f.window->backupReady();
}

} // namespace

void TestMainWindowSerial::connectIdentifyUnplugWithAWritePendingAndConnectAgain() {
    QTemporaryDir line;
    test::EmulatorProcess emulator;
    QVERIFY(startEmulator(emulator, line.filePath("zentor0")));
    test::ShellFixture f;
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
    // The box names the change the meter never confirmed, as the log does.
    QCOMPARE(f.messages.texts(), QStringList{"Lost connection to ORVO interface\n1 setting change "
                                             "was not confirmed: EEPROM 0x0700"});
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

// Upload Setfile on a line that fails mid-upload: the message says what the
// meter holds, or that it may hold the file's bytes; never that nothing was
// written when something may have been.
void TestMainWindowSerial::uploadSaysWhatTheMeterMayHold_data() {
    QTest::addColumn<QString>("fault");   // an emulator command
    QTest::addColumn<QString>("message"); // its start; %1: the file
    QTest::addColumn<bool>("holdsNew");
    QTest::newRow("answer lost") << "fault replylost 1"
                                 << "Setfile \"%1\" uploaded" << true;
    QTest::newRow("unplugged on the write")
        << "unplug write"
        << "Couldn't upload setfile: Communication Error: Link device lost (outcome unknown at "
           "0020-0027 (no answer, and it could not be read back: Link device lost))"
        << false;
    QTest::newRow("unplugged on the read-back")
        << "unplug readback"
        << "Couldn't verify setfile: the written bytes could not be read back: Link device lost"
        << true;
}

void TestMainWindowSerial::uploadSaysWhatTheMeterMayHold() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(bool, holdsNew);
    QTemporaryDir line;
    test::EmulatorProcess emulator;
    QVERIFY(startEmulator(emulator, line.filePath("zentor0")));
    test::ShellFixture f;
    QVERIFY(connectOverTheLine(f, line.filePath("zentor0")));
    SetFileImage image{QByteArray(0x30, '\0'), QByteArray(0x30, '\0')};
    image.data.replace(12, 4, QByteArray::fromHex("00010205"));
    image.data.replace(0x20, 8, QByteArray::fromHex("01C2000500A80514"));
    image.mask.replace(0x20, 8, QByteArray(8, '\xFF'));
    const QString file = line.filePath("upload.set");
    QVERIFY(writeSetFile(file, setFileText(image)));
    QVERIFY(emulator.command(fault).startsWith("ok"));
    f.messages.shown.clear();
    f.desktop.paths.push_back(file);
    f.window->mnuOpen_Click();
    f.settle();
    QCOMPARE(f.messages.texts(), QStringList{message.contains("%1") ? message.arg(file) : message});
    QCOMPARE(emulator.command("peek eeprom 0x20 8"),
             holdsNew ? "ok peek 01 c2 00 05 00 a8 05 14" : "ok peek 01 90 00 02 00 a8 03 e8");
}

QTEST_MAIN(TestMainWindowSerial)
#include "test_main_window_serial.moc"

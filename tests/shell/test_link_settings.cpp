// What a person sees at Connect when the link's settings file is wrong, and
// how the window shows that the simulated meter is in use.
#include "shell/status_panel.h"
#include "shell_fixture.h"

#include <QTest>

using namespace orvo;

// QTest runs each slot as a case; a slot ending in _data supplies rows for the slot of the same
// name, which runs once per row and reads the columns with QFETCH.
class TestLinkSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void badSettingsFileRefusesTheConnect_data();
    void badSettingsFileRefusesTheConnect();
    void titleNamesTheSimulatedMeter();
    void everyConnectReadsTheSettings_data();
    void everyConnectReadsTheSettings();
};

void TestLinkSettings::badSettingsFileRefusesTheConnect_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("reason"); // after the file's path
    // Each reason is appended straight to the file's path, so its start decides the join: " line
    // N:" for a fault inside the file, ": " for the file as a whole, " is" for the file itself.
    QTest::newRow("misspelt key") << QByteArray("transprt = serial\n")
                                  << " line 1: unknown setting \"transprt\"";
    QTest::newRow("misspelt key on line 2")
        << QByteArray("; a real meter\ndevise = /dev/ttyACM0\ntransport = serial\n")
        << " line 2: unknown setting \"devise\"";
    QTest::newRow("unknown transport") << QByteArray("transport = seriel\n")
                                       << " line 1: unknown transport \"seriel\" (simulator or "
                                          "serial)";
    QTest::newRow("bad value") << QByteArray("transport = serial\nbaud = fast\n")
                               << " line 2: baud \"fast\" is not a line rate";
    QTest::newRow("no line rate") << QByteArray("transport = serial\nbaud = 0\n")
                                  << " line 2: baud \"0\" is not a line rate";
    // CR LF line ends are accepted; the CR is not read as the device's value, which is reported as
    // missing.
    QTest::newRow("no value") << QByteArray("transport = serial\r\ndevice =\r\n")
                              << " line 2: setting \"device\" has no value";
    // Names match without regard to case: Transport repeats transport, and the message keeps the
    // second spelling and the first line's number.
    QTest::newRow("given twice") << QByteArray("transport = serial\nTransport = simulator\n")
                                 << " line 2: setting \"Transport\" given twice (first on line 1)";
    QTest::newRow("garbage") << QByteArray("\n\nhello meter\n")
                             << " line 3: not a setting: \"hello meter\"";
    QTest::newRow("other section")
        << QByteArray("[link]\ntransport = serial\n") << " line 1: unknown section \"[link]\"";
    // An empty file has no line to name, so the reason follows the path with a colon and says what
    // is missing.
    QTest::newRow("empty file") << QByteArray()
                                << ": no \"transport\" setting (simulator or serial)";
    // The explicit length 15 keeps the embedded zero byte; "transport = " is 12 bytes, plus the
    // three that follow.
    QTest::newRow("binary") << QByteArray("transport = \xff\xfe\x00", 15) << ": not a text file";
    // One byte over the 64 KiB limit, made only of comment characters, so size alone causes the
    // refusal.
    QTest::newRow("oversized") << QByteArray(64 * 1024 + 1, ';') << " is larger than 64 KiB";
    // FOLDER is a marker, not file content: the case makes a directory at the settings path
    // instead of writing a file.
    QTest::newRow("unreadable: a folder") << QByteArray("FOLDER") << " is not a file";
}

void TestLinkSettings::badSettingsFileRefusesTheConnect() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, reason);
    test::ShellFixture f;
    const QString path = f.data.filePath("ORVO/pontis.ini");
    if (ini == "FOLDER")
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(test::writeFile(path, ini));
    // The link opens what the file says, not the fixture's meter.
    f.window->connectionRouter()->link()->setTransport(nullptr);
    f.endSplash();
    f.chooseMeter(0);
    const QString line = path + reason;
    // The dialog shows the fixed connect failure, a line break, and then path and reason.
    QCOMPARE(f.messages.texts(), QStringList{"Couldn't connect to ORVO interface\n" + line});
    QVERIFY(!f.window->isConnected());
    QCOMPARE(f.window->mnuConnect()->iconText(), "Connect");
    QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
    QCOMPARE(f.window->windowTitle(), "Norvane Development Kit");
    // No meter of any kind stands in for the one the file was meant to name.
    QVERIFY(!f.window->connectionRouter()->link()->simulated());
    // No PowerMode request reached the fixture's meter, yet the log names the ChangePowerMode(1)
    // that failed with the same path and reason.
    QCOMPARE(f.requests(SimulatedMeter::Request::Kind::PowerMode), 0);
    QVERIFY(f.logMessages().contains("Couldn't ChangePowerMode(1): " + line));
}

// The title gains its suffix only while connected through the simulated meter, and loses it again
// on disconnect.
void TestLinkSettings::titleNamesTheSimulatedMeter() {
    test::ShellFixture f;
    f.endSplash();
    QCOMPARE(f.window->windowTitle(), "Norvane Development Kit");
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    QCOMPARE(f.window->windowTitle(), "Norvane Development Kit - Simulated meter");
    f.window->mnuConnect_Click(); // Disconnect
    QCOMPARE(f.window->windowTitle(), "Norvane Development Kit");
}

void TestLinkSettings::everyConnectReadsTheSettings_data() {
    QTest::addColumn<QByteArray>("second"); // pontis.ini at the second connect
    QTest::addColumn<QString>("message");   // after "Couldn't connect to ORVO interface\n"
    QTest::addColumn<bool>("sameMeter");
    // PROFILE is a placeholder that the write lambda replaces with the path of the program
    // folder's demo profile.
    const QByteArray simulator = "transport = simulator\nprofile = PROFILE\n";
    QTest::newRow("unchanged") << simulator << "" << true;
    // An added comment line leaves the settings as they were, so the first transport is kept.
    QTest::newRow("only a comment added") << "; the demo meter\n" + simulator << "" << true;
    // INI in the expected message is replaced with the settings file's path before matching.
    QTest::newRow("misspelt") << QByteArray("transprt = serial\n")
                              << "INI line 1: unknown setting \"transprt\"" << false;
    // A serial line to a device that does not exist fails the connect; the message only has to
    // contain the device path.
    QTest::newRow("a serial line") << QByteArray("transport = serial\ndevice = /nonexistent/tty\n")
                                   << "/nonexistent/tty" << false;
    // REMOVE makes the write lambda delete the file; the connect then succeeds over a simulated
    // link, but with a new transport.
    QTest::newRow("removed") << QByteArray("REMOVE") << "" << false;
}

// The link keeps its transport over a disconnect (the simulated meter keeps
// what was written to it), but only while pontis.ini says the same: each
// Connect reads the file again, with the same strict errors as the first.
void TestLinkSettings::everyConnectReadsTheSettings() {
    QFETCH(QByteArray, second);
    QFETCH(QString, message);
    QFETCH(bool, sameMeter);
    test::ShellFixture f;
    const QString ini = f.data.filePath("ORVO/pontis.ini");
    // Takes the text by value because replace edits it in place; it returns whether the remove or
    // the write worked, so QVERIFY can check either.
    const auto write = [&](QByteArray text) {
        if (text == "REMOVE")
            return QFile::remove(ini);
        return test::writeFile(
            ini, text.replace("PROFILE", (f.program + "/zentor-demo.profile").toUtf8()));
    };
    QVERIFY(write("transport = simulator\nprofile = PROFILE\n"));
    PontisLink* link = f.window->connectionRouter()->link();
    link->setTransport(nullptr); // what the file names, not the fixture's meter
    f.endSplash();
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    // Kept to compare by address after reconnecting: the same pointer means the link reused its
    // transport.
    const Transport* first = link->transport();
    f.window->mnuConnect_Click(); // disconnect
    QVERIFY(write(second));

    f.chooseMeter(0);
    // A non-empty message means the second connect is refused with exactly one message box and the
    // window left disconnected.
    if (!message.isEmpty()) {
        QCOMPARE(f.messages.texts().size(), 1);
        const QString shown = f.messages.texts().front();
        QVERIFY2(shown.startsWith("Couldn't connect to ORVO interface\n"), qPrintable(shown));
        QVERIFY2(shown.contains(QString(message).replace("INI", ini)), qPrintable(shown));
        QVERIFY(!f.window->isConnected());
        QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
        return;
    }
    QVERIFY(f.messages.texts().isEmpty());
    QVERIFY(f.window->isConnected());
    // Pointer equality decides the sameMeter column: unchanged settings keep the first transport,
    // while a removed file gives a new one.
    QCOMPARE(link->transport() == first, sameMeter);
    QVERIFY(link->simulated());
}

QTEST_MAIN(TestLinkSettings)
#include "test_link_settings.moc"

// orvo-cli over a real serial line: zentor-emu on a pseudo-terminal, named
// with --link.
#include "pontis/emulator_process.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "support/files.h"
#include "tools/cli_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvo;
using test::CliRun;

class TestOrvoCliSerial : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Starts the emulator with its link at a path in the temporary folder, so each test's line
    // name (tty0, tty1, ...) is its own pseudo-terminal; on failure the emulator's error goes to
    // the log and the caller's QVERIFY fails.
    bool startEmulator(test::EmulatorProcess& emu, const QString& name) {
        QString error;
        if (emu.start({QStringLiteral("--link"), m_dir.filePath(name)}, &error))
            return true;
        qWarning() << "zentor-emu did not start:" << error;
        return false;
    }
    // Builds "--link <dir>/<link>" in front of the given arguments: run("tty1", {"write", "X=1"})
    // runs orvo-cli --link <dir>/tty1 write X=1. The path is prepended before "--link" because
    // each prepend goes to the front. Every run shares one "data" folder.
    CliRun run(const QString& link, QStringList args) {
        args.prepend(m_dir.filePath(link));
        args.prepend(QStringLiteral("--link"));
        return test::runCli(m_dir.filePath(QStringLiteral("data")), args);
    }

private Q_SLOTS:
    void identifyOverTheLine();
    void writeReachesTheMeter();
    void readBackThatDiffersIsStatus3();
    void lineFaultsSayWhatTheMeterMayHold_data();
    void lineFaultsSayWhatTheMeterMayHold();
    void watchEndsOnUnplugWithRowsKept();
    void saveThenUploadIntoAnotherMeter();
};

void TestOrvoCliSerial::identifyOverTheLine() {
    test::EmulatorProcess emu;
    QVERIFY(startEmulator(emu, QStringLiteral("tty0")));
    // The four bytes poked at address 8 come back as the serial number in hex text: 00 AB CD EF
    // gives "00ABCDEF".
    QVERIFY(
        emu.command(QStringLiteral("poke eeprom 8 00 AB CD EF")).startsWith(QLatin1String("ok")));
    const CliRun r =
        run(QStringLiteral("tty0"), {QStringLiteral("identify"), QStringLiteral("--json")});
    QVERIFY2(r.status == 0, r.err);
    QCOMPARE(r.json().value(QStringLiteral("typeNumber")).toInt(), 258);
    QCOMPARE(r.json().value(QStringLiteral("serialNumber")).toString(), QStringLiteral("00ABCDEF"));
    // A meter that does not answer: the window's words, status 1.
    QVERIFY(emu.command(QStringLiteral("mute always")).startsWith(QLatin1String("ok")));
    const CliRun silent = run(QStringLiteral("tty0"), {QStringLiteral("identify")});
    QCOMPARE(silent.status, 1);
    QVERIFY2(silent.err.startsWith("orvo-cli: Couldn't connect to ORVO interface"), silent.err);
}

// The write is read back by the tool, and the meter's memory holds it after;
// a dry run leaves the memory as it was.
void TestOrvoCliSerial::writeReachesTheMeter() {
    test::EmulatorProcess emu;
    QVERIFY(startEmulator(emu, QStringLiteral("tty1")));
    // Address 0x20 holds CalibrationTarget as a big-endian word. 01 90 is 400, and 450 is 0x01C2,
    // which the dry run must name while the memory stays 01 90.
    QVERIFY(emu.command(QStringLiteral("poke eeprom 0x20 01 90")).startsWith(QLatin1String("ok")));
    // A dry run only tells.
    const CliRun dry =
        run(QStringLiteral("tty1"), {QStringLiteral("write"), QStringLiteral("--dry-run"),
                                     QStringLiteral("CalibrationTarget=450")});
    QVERIFY2(dry.status == 0, dry.err);
    QVERIFY2(dry.out.contains("(would write 01 C2 at 0020)"), dry.out);
    // The emulator answers peeks in lower-case hex, so the comparisons spell the bytes that way.
    QCOMPARE(emu.command(QStringLiteral("peek eeprom 0x20 2")), QStringLiteral("ok peek 01 90"));
    const CliRun r = run(QStringLiteral("tty1"),
                         {QStringLiteral("write"), QStringLiteral("CalibrationTarget=450")});
    QVERIFY2(r.status == 0, r.err);
    QVERIFY2(r.out.contains("CalibrationTarget: 400 ppm → 450 ppm"), r.out);
    QCOMPARE(emu.command(QStringLiteral("peek eeprom 0x20 2")), QStringLiteral("ok peek 01 c2"));
    // A write the meter refuses ends at once, in the window's words.
    QVERIFY(emu.command(QStringLiteral("fault writefail 1")).startsWith(QLatin1String("ok")));
    const CliRun failed =
        run(QStringLiteral("tty1"), {QStringLiteral("write"), QStringLiteral("AlarmLevel=900")});
    QCOMPARE(failed.status, 1);
    QVERIFY2(failed.err.contains("Communication Error: "), failed.err);
}

// A meter that acknowledges a write but keeps its own value (here the alarm
// level is pinned and each reply comes 5 ms late, so the pinned value is back
// before the read-back): write and upload both end with status 3.
void TestOrvoCliSerial::readBackThatDiffersIsStatus3() {
    // The profile sets the emulator's RAM and EEPROM at start. It pins the two bytes at 0x26, the
    // alarm level, to 1000 whatever is written there.
    const QString profile = m_dir.filePath(QStringLiteral("pinned.profile"));
    QVERIFY(test::writeFile(profile, "ram[44] = 00 01 02 05\neeprom[8] = 00 12 D6 87\n"
                                     "eeprom[12] = 00 01 02 05\n"
                                     "live eeprom:0x26:2 = const 1000\n"));
    test::EmulatorProcess emu;
    QString error;
    QVERIFY2(emu.start({QStringLiteral("--profile"), profile, QStringLiteral("--link"),
                        m_dir.filePath(QStringLiteral("tty3"))},
                       &error),
             qPrintable(error));
    QVERIFY(emu.command(QStringLiteral("delay 5 always")).startsWith(QLatin1String("ok")));
    const CliRun w =
        run(QStringLiteral("tty3"),
            {QStringLiteral("write"), QStringLiteral("AlarmLevel=1200"), QStringLiteral("--json")});
    // The write asked for 1200 but the read-back finds the pinned 1000. The JSON therefore marks
    // the first write unverified and reports that read-back value.
    QCOMPARE(w.status, 3);
    QCOMPARE(test::jsonAt(w.json(), QStringLiteral("writes/0/verified")).toBool(), false);
    QCOMPARE(test::jsonAt(w.json(), QStringLiteral("writes/0/readBack")).toDouble(), 1000.0);

    // A 0x30-byte image with an all-zero mask, so only the bytes given FF below are uploaded. The
    // bytes at 12 match the profile's, and the eight bytes at 0x20 carry CalibrationTarget 450
    // (01C2) and alarm level 1200 (04B0 at 0x26).
    SetFileImage image{QByteArray(0x30, '\0'), QByteArray(0x30, '\0')};
    image.data.replace(12, 4, QByteArray::fromHex("00010205"));
    image.data.replace(0x20, 8, QByteArray::fromHex("01C2000504B00002"));
    image.mask.replace(0x20, 8, QByteArray(8, '\xFF'));
    const QString file = m_dir.filePath(QStringLiteral("pinned.set"));
    QVERIFY(writeSetFile(file, setFileText(image)));
    const CliRun up = run(QStringLiteral("tty3"), {QStringLiteral("upload"), file});
    QCOMPARE(up.status, 3);
    QVERIFY2(up.err.contains("Couldn't verify setfile: address 0x0026 holds 03 instead of 00"),
             up.err);
    // The other bytes of the image did reach memory; only the pinned one fails the verification.
    QCOMPARE(emu.command(QStringLiteral("peek eeprom 0x20 4")),
             QStringLiteral("ok peek 01 c2 00 05"));
}

// A write whose answer is lost is settled by reading it back; one that
// neither an answer nor a read-back settles is "outcome unknown", status 4:
// the meter may hold it (peek shows which it does).
void TestOrvoCliSerial::lineFaultsSayWhatTheMeterMayHold_data() {
    QTest::addColumn<QString>("command"); // upload or write
    QTest::addColumn<QString>("fault");   // an emulator command
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("error"); // parts of standard error; none: empty
    QTest::addColumn<bool>("holdsNew");
    // A lost answer alone ends with status 0 and a silent standard error, because the read-back
    // finds the new bytes.
    QTest::newRow("upload, answer lost") << "upload"
                                         << "fault replylost 1" << 0 << QStringList{} << true;
    // Unplugged before the write lands, the meter keeps the old bytes (holdsNew false). The tool
    // cannot tell which it holds, so the status is 4.
    QTest::newRow("upload, unplugged on the write")
        << "upload"
        << "unplug write" << 4
        << QStringList{"Couldn't upload setfile: Communication Error: ",
                       " (outcome unknown at 0020-0027 (no answer, and it could not be read back: "
                       "Link device lost))"}
        << false;
    // Unplugged after the write, the bytes are in memory but unverified, and the status is still
    // 4.
    QTest::newRow("upload, unplugged on the read-back")
        << "upload"
        << "unplug readback" << 4
        << QStringList{"Couldn't verify setfile: the written bytes could not be read back: "
                       "Link device lost"}
        << true;
    QTest::newRow("write, answer lost") << "write"
                                        << "fault replylost 1" << 0 << QStringList{} << true;
    QTest::newRow("write, unplugged on the write")
        << "write"
        << "unplug write" << 4
        << QStringList{"AlarmLevel: outcome unknown: the write of 1300 ppm got no answer (",
                       ") and could not be read back (Lost connection to ORVO interface); the "
                       "meter may hold 1300 ppm or still 1000 ppm"}
        << false;
    QTest::newRow("write, unplugged on the read-back")
        << "write"
        << "unplug readback" << 4
        << QStringList{"AlarmLevel: outcome unknown: the meter took the write of 1300 ppm but "
                       "could not be read back (Lost connection to ORVO interface)"}
        << true;
}

void TestOrvoCliSerial::lineFaultsSayWhatTheMeterMayHold() {
    QFETCH(QString, command);
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QStringList, error);
    QFETCH(bool, holdsNew);
    // Each row gets its own link name from its data tag with spaces made dashes, so rows never
    // share a pseudo-terminal. For example, "upload, answer lost" gives "tty-upload,-answer-lost".
    const QString tty = QStringLiteral("tty-%1").arg(QTest::currentDataTag()).replace(' ', '-');
    test::EmulatorProcess emu;
    QVERIFY(startEmulator(emu, tty));
    // Starting memory is zeros from 0x20, except the alarm level at 0x26 set to 03 E8. That 1000
    // is the "still 1000 ppm" of the messages.
    QVERIFY(emu.command("poke eeprom 0x20 00 00 00 00 00 00 03 E8").startsWith("ok"));
    SetFileImage image{QByteArray(0x30, '\0'), QByteArray(0x30, '\0')};
    image.data.replace(12, 4, QByteArray::fromHex("00010205"));
    // The upload image carries alarm level 05 14 (1300), the same value the write rows ask for, so
    // one holdsNew check fits both commands.
    image.data.replace(0x20, 8, QByteArray::fromHex("01C2000500A80514"));
    image.mask.replace(0x20, 8, QByteArray(8, '\xFF'));
    const QString file = m_dir.filePath(tty + ".set");
    QVERIFY(writeSetFile(file, setFileText(image)));
    QVERIFY(emu.command(fault).startsWith("ok"));
    const QStringList args =
        command == "upload" ? QStringList{"upload", file} : QStringList{"write", "AlarmLevel=1300"};
    const CliRun r = run(tty, args);
    QVERIFY2(r.status == status, r.err);
    // Rows with no expected parts need an empty standard error, and rows with parts need a
    // non-empty one.
    QVERIFY2(error.isEmpty() == r.err.isEmpty(), r.err);
    for (const QString& part : error)
        QVERIFY2(QString::fromUtf8(r.err).contains(part), r.err);
    // No row may claim that nothing was written, because in each the meter may hold the new value.
    QVERIFY(!r.err.contains("nothing was written"));
    const QString alarm = holdsNew ? "05 14" : "03 e8";
    QCOMPARE(emu.command("peek eeprom 0x26 2"), "ok peek " + alarm);
    // Upload also writes CalibrationTarget at 0x20. It reads 01 c2 when the upload landed and
    // zeros when it did not.
    if (command == "upload")
        QCOMPARE(emu.command("peek eeprom 0x20 2"), holdsNew ? "ok peek 01 c2" : "ok peek 00 00");
}

void TestOrvoCliSerial::watchEndsOnUnplugWithRowsKept() {
    test::EmulatorProcess emu;
    QVERIFY(startEmulator(emu, QStringLiteral("tty2")));
    const QString csv = m_dir.filePath(QStringLiteral("unplug.csv"));
    // watch keeps running until the line goes, so it is started as its own QProcess, with
    // XDG_DATA_HOME pointed at the temporary data folder.
    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    watch.setProcessEnvironment(env);
    watch.start(QStringLiteral(ORVO_CLI_PATH),
                {QStringLiteral("--link"), m_dir.filePath(QStringLiteral("tty2")),
                 QStringLiteral("watch"), QStringLiteral("CO2"), QStringLiteral("--interval"),
                 QStringLiteral("50ms"), QStringLiteral("--csv"), csv});
    QVERIFY(watch.waitForStarted());
    // Wait for a few rows, then pull the plug.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFile(csv).size() > 0 &&
            [&] {
                QFile f(csv);
                return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') >= 4;
            }(),
        10000);
    // watch polls every 50 ms and must notice the lost line and exit by itself within 20 s.
    QVERIFY(emu.command(QStringLiteral("unplug")).startsWith(QLatin1String("ok")));
    QVERIFY(watch.waitForFinished(20000));
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    // Exit code 1 with a single line of standard error: the lost line is reported once.
    QCOMPARE(watch.exitCode(), 1);
    const QByteArray err = watch.readAllStandardError();
    QCOMPARE(err.count('\n'), 1);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Splitting on '\n' after a final newline leaves an empty last part. Five or more parts
    // therefore mean at least four complete lines, and a non-empty last part would be a cut-off
    // row.
    const QList<QByteArray> lines = f.readAll().split('\n');
    QVERIFY(lines.size() >= 5);
    QVERIFY(lines.last().isEmpty()); // no half row
    // Rows end in CRLF, so each part keeps its '\r'.
    QCOMPARE(lines.first(), QByteArray("time,CO2 [ppm]\r"));
}

void TestOrvoCliSerial::saveThenUploadIntoAnotherMeter() {
    test::EmulatorProcess a, b;
    QVERIFY(startEmulator(a, QStringLiteral("ttyA")));
    QVERIFY(startEmulator(b, QStringLiteral("ttyB")));
    // Meter A gets settings at 0x20, and B gets its own serial at 8 and different settings there,
    // so the comparisons show which bytes moved.
    QVERIFY(a.command(QStringLiteral("poke eeprom 0x20 01 C2 00 05 00 A8 03 E8"))
                .startsWith(QLatin1String("ok")));
    QVERIFY(b.command(QStringLiteral("poke eeprom 8 00 00 00 42")).startsWith(QLatin1String("ok")));
    QVERIFY(b.command(QStringLiteral("poke eeprom 0x20 00 01 00 01 00 01 00 01"))
                .startsWith(QLatin1String("ok")));
    const QString file = m_dir.filePath(QStringLiteral("a.set"));
    const CliRun saved = run(QStringLiteral("ttyA"), {QStringLiteral("save"), file});
    QVERIFY2(saved.status == 0, saved.err);
    const CliRun dry =
        run(QStringLiteral("ttyB"), {QStringLiteral("upload"), QStringLiteral("--dry-run"), file});
    QVERIFY2(dry.status == 0, dry.err);
    QVERIFY2(dry.out.contains("Would write "), dry.out);
    // The dry run names what it would write, but B's memory is still as poked.
    QCOMPARE(b.command(QStringLiteral("peek eeprom 0x20 8")),
             QStringLiteral("ok peek 00 01 00 01 00 01 00 01"));
    const CliRun up =
        run(QStringLiteral("ttyB"), {QStringLiteral("upload"), file, QStringLiteral("--json")});
    QVERIFY2(up.status == 0, up.err);
    // All eight bytes of A's save are now in B, while B's serial at 8 stays 00 00 00 42.
    QCOMPARE(b.command(QStringLiteral("peek eeprom 0x20 8")),
             QStringLiteral("ok peek 01 c2 00 05 00 a8 03 e8"));
    QCOMPARE(b.command(QStringLiteral("peek eeprom 8 4")), QStringLiteral("ok peek 00 00 00 42"));

    // A backup of meter A uploaded into B: the settings come, B's serial stays.
    const CliRun backedUp =
        run(QStringLiteral("ttyA"), {QStringLiteral("backup"), QStringLiteral("--json")});
    QVERIFY2(backedUp.status == 0, backedUp.err);
    // backup reports where it wrote its file in the JSON "path", and that file is uploaded next.
    const QString backup = backedUp.json().value(QStringLiteral("path")).toString();
    const CliRun kept =
        run(QStringLiteral("ttyB"), {QStringLiteral("upload"), backup, QStringLiteral("--json")});
    QVERIFY2(kept.status == 0, kept.err);
    QCOMPARE(kept.json().value(QStringLiteral("identityKept")).toBool(), true);
    QCOMPARE(b.command(QStringLiteral("peek eeprom 8 4")), QStringLiteral("ok peek 00 00 00 42"));
}

QTEST_GUILESS_MAIN(TestOrvoCliSerial)
#include "test_orvo_cli_serial.moc"

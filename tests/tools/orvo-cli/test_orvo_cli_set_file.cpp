// show and set: a set file's settings by name with no meter, from a file that
// Save made to an upload of the changed file into a meter on a serial line.
#include "meter_description/definition_scrambler.h"
#include "pontis/emulator_process.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "support/files.h"
#include "tools/cli_run.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace orvo;
using test::CliRun;

namespace {

// EEPROM settings of every kind beside the shipped ones: a signed value
// scaled by ten and hexadecimal bytes.
const QByteArray ExtraMemMap = "TempOffset\t&H002A\t2\t1\t0\nDeviceKey\t&H002C\t4\t0\t0\n";
// Rows appended to Type258.def after the AlarmLevel row, one for each of the two settings
// ExtraMemMap places at 0x2A and 0x2C.
const QByteArray ExtraFunctions = "TempOffset\tTempOffset\tdegC\t0\t0\t0\t1\t10\t-50\t50\n"
                                  "DeviceKey\tDeviceKey\t-\t-1\t0\t0\t1\t1\t-\t-\n";

// Appends rows to the end of a table of a definition file, stored as the
// build stores it (scrambled, or plain in a development build).
bool addRows(const QString& file, const QByteArray& after, const QByteArray& rows) {
    // If the marker is found in the stored bytes as they are, the file is plain text; otherwise it
    // is unscrambled first. It is written back in the same form it was read in, so the program
    // reads it as before.
    const QByteArray stored = test::readFile(file);
    const bool plain = stored.contains(after);
    QByteArray text = plain ? stored : unscrambleDefinitionBytes(stored);
    const qsizetype at = text.indexOf(after);
    // A marker found in neither form returns false, so the caller's QVERIFY fails instead of rows
    // landing elsewhere.
    if (at < 0)
        return false;
    // The rows are inserted after the newline that ends the marker's line, so they follow that row
    // whole.
    text.insert(text.indexOf('\n', at + after.size()) + 1, rows);
    return test::writeFile(file, plain ? text : scrambleDefinitionBytes(text));
}

// Reads the data and mask sections through the program's own reader. A missing section becomes an
// empty array rather than an empty optional being dereferenced, so comparisons against it simply
// fail.
SetFileImage readImage(const QString& path) {
    PontisSetFile file;
    file.ReadSetFile(path);
    return {file.section(SetFileParser::DataSection).value_or(QByteArray()),
            file.section(SetFileParser::MaskSection).value_or(QByteArray())};
}

} // namespace

class TestOrvoCliSetFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_cli; // orvo-cli in a program folder with the extra settings

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Every run uses the copied orvo-cli in m_cli, so the extra settings are known, and every run
    // shares the "data" folder.
    CliRun run(const QStringList& args) {
        return test::runCli(path(QStringLiteral("data")), args, 60000, m_cli);
    }

private Q_SLOTS:
    void initTestCase();
    void showListsWhatTheMeterHolds();
    void setChangesExactlyItsBytes_data();
    void setChangesExactlyItsBytes();
    void refusedLeavesEverythingAsItWas_data();
    void refusedLeavesEverythingAsItWas();
    void refusalsAreWritesRefusals_data();
    void refusalsAreWritesRefusals();
    void badFilesAreNamed_data();
    void badFilesAreNamed();
    void inPlaceKeepsTheFilesSettings();
    void editedFileUploadsIntoAMeter();
};

// The program folder copied, its definitions given the extra settings, and a
// file saved from its simulated meter.
void TestOrvoCliSetFile::initTestCase() {
    // The shipped program folder is the one that holds the built orvo-cli.
    const QString shipped = QFileInfo(QStringLiteral(ORVO_CLI_PATH)).absolutePath();
    const QString program = path(QStringLiteral("program"));
    // Copies everything except plugins and executables other than orvo-cli, so the copy carries a
    // Definitions folder that can be changed.
    QVERIFY(test::copyFiles(shipped, program, [&](const QString& rel) {
        return !rel.startsWith(QLatin1String("plugins/")) &&
               (!QFileInfo(shipped + '/' + rel).isExecutable() || rel == QLatin1String("orvo-cli"));
    }));
    // The memory-map rows go after the ConfigWord row, and the function rows after the AlarmLevel
    // row.
    QVERIFY(addRows(program + "/Definitions/MemMap5.def", "ConfigWord\t", ExtraMemMap));
    QVERIFY(
        addRows(program + "/Definitions/Type258.def", "AlarmLevel\tAlarmLevel", ExtraFunctions));
    m_cli = program + QStringLiteral("/orvo-cli");
    // With no --link, save reads the simulated meter. Every later test works from this saved.set.
    const CliRun saved = run({QStringLiteral("save"), path(QStringLiteral("saved.set"))});
    QVERIFY2(saved.status == 0, saved.err);
}

// Every EEPROM value the file holds is shown as the meter showed it when the
// file was saved; hexadecimal identity bytes Save leaves out are "not in the
// file"; live readings are not listed.
void TestOrvoCliSetFile::showListsWhatTheMeterHolds() {
    const CliRun shown =
        run({QStringLiteral("show"), path(QStringLiteral("saved.set")), QStringLiteral("--json")});
    QVERIFY2(shown.status == 0, shown.err);
    const QJsonArray values = shown.json().value(QStringLiteral("values")).toArray();
    QStringList names, held;
    for (const QJsonValue& v : values) {
        const QString name = v[QStringLiteral("name")].toString();
        names << name;
        if (v[QStringLiteral("inFile")].toBool())
            held << name;
    }
    QCOMPARE(held,
             (QStringList{"CalibrationTarget", "MeasurementPeriod", "ABCPeriod", "AlarmLevel",
                          "TempOffset", "EnabledBits::ABCEnabled", "EnabledBits::AlarmEnabled"}));
    // SerialNumber and DeviceKey are listed though not held, while CO2, a live reading, is left
    // out.
    QVERIFY(names.contains("SerialNumber") && names.contains("DeviceKey"));
    QVERIFY(!names.contains("CO2"));
    // Reads the held names from the same meter in the same order. j advances only over entries
    // with inFile set, so this relies on read answering in the order asked.
    const CliRun meter = run(QStringList{QStringLiteral("read"), QStringLiteral("--json")} + held);
    QVERIFY2(meter.status == 0, meter.err);
    const QJsonArray read = meter.json().value(QStringLiteral("values")).toArray();
    for (qsizetype i = 0, j = 0; i < values.size(); ++i) {
        if (!values[i][QStringLiteral("inFile")].toBool())
            continue;
        QCOMPARE(values[i][QStringLiteral("text")], read[j][QStringLiteral("text")]);
        QCOMPARE(values[i][QStringLiteral("raw")], read[j++][QStringLiteral("raw")]);
    }
    const CliRun text = run({QStringLiteral("show"), path(QStringLiteral("saved.set"))});
    // Text output puts each value on its own line as "name = value".
    QVERIFY2(text.out.contains("\nCalibrationTarget = 400 ppm\n"), text.out);
    QVERIFY2(text.out.contains("\nDeviceKey (not in the file)\n"), text.out);
}

// Each kind of setting: the bytes the value gives, marked, and no other byte
// of data or mask changed.
void TestOrvoCliSetFile::setChangesExactlyItsBytes_data() {
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    // CalibrationTarget 450 is 0x01C2, written big-endian at 0x20.
    QTest::newRow("plain") << "CalibrationTarget=450" << 0x20 << QByteArray::fromHex("01C2")
                           << "CalibrationTarget: 400 ppm → 450 ppm";
    // -1.5 scaled by ten is -15, which is FFF1 as a signed 16-bit word at 0x2A.
    QTest::newRow("scaled, signed")
        << "TempOffset=-1.5" << 0x2A << QByteArray::fromHex("FFF1") << "TempOffset: ";
    // DeviceKey is not in the saved file, so its mask bytes go from zero to FF along with the
    // data.
    QTest::newRow("hex, not in the file")
        << "DeviceKey=DEADBEEF" << 0x2C << QByteArray::fromHex("DEADBEEF")
        << "DeviceKey: (not in the file) → DEADBEEF";
    // Turning one bit off rewrites the whole two-byte word at 0x28.
    QTest::newRow("a bit of a word")
        << "EnabledBits::ABCEnabled=off" << 0x28 << QByteArray::fromHex("0002")
        << "EnabledBits::ABCEnabled: ABC enabled → ABC disabled";
    // The lower-case name without "EnabledBits::", with the bit's text as its value, reaches the
    // same bytes as the row above.
    QTest::newRow("a bit by its text")
        << "abcenabled=ABC disabled" << 0x28 << QByteArray::fromHex("0002") << "→ ABC disabled";
}

void TestOrvoCliSetFile::setChangesExactlyItsBytes() {
    QFETCH(QString, assignment);
    QFETCH(int, address);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    const QString out = path(QStringLiteral("set-%1.set").arg(QTest::currentDataTag()));
    const CliRun r = run({QStringLiteral("set"), path(QStringLiteral("saved.set")), assignment,
                          QStringLiteral("--output"), out});
    QVERIFY2(r.status == 0, r.err);
    QVERIFY2(r.out.contains(line.toUtf8()), r.out);
    // The expected image is the saved one with exactly the row's bytes replaced and their mask set
    // to FF. Comparing hex dumps shows any other byte that moved.
    SetFileImage before = readImage(path(QStringLiteral("saved.set")));
    const SetFileImage after = readImage(out); // sealed: it reads back
    before.data.replace(address, bytes.size(), bytes);
    before.mask.replace(address, bytes.size(), QByteArray(bytes.size(), '\xFF'));
    QCOMPARE(after.data.toHex(' '), before.data.toHex(' '));
    QCOMPARE(after.mask.toHex(' '), before.mask.toHex(' '));
    // The output carries a SHA256 seal after a CRLF line break.
    QVERIFY(test::readFile(out).contains("\r\n---SHA256 "));
}

// A refused command writes nothing: no output, the input as it was.
void TestOrvoCliSetFile::refusedLeavesEverythingAsItWas_data() {
    QTest::addColumn<QStringList>("args"); // IN: a copy of the saved file, OUT: the output
    QTest::addColumn<QString>("error");
    // The base command, with neither --output nor --in-place.
    const QStringList set{"set", "IN", "CalibrationTarget=450"};
    QTest::newRow("no output") << set << "set writes to --output OUT, or over FILE with --in-place";
    QTest::newRow("output is the input")
        << set + QStringList{"--output", "IN"} << "IN is the file being changed: --in-place";
    QTest::newRow("both") << set + QStringList{"--output", "OUT", "--in-place"}
                          << "set takes --output or --in-place, not both";
    // CalibrationTarget=450 is valid but AlarmLevel=9000 is refused. Even with --in-place the file
    // must keep all its bytes, so no part of the command is written.
    QTest::newRow("one of two refused")
        << QStringList{"set", "IN", "CalibrationTarget=450", "AlarmLevel=9000", "--in-place"}
        << "AlarmLevel: ";
    QTest::newRow("a reading") << QStringList{"set", "IN", "CO2=500", "--output", "OUT"}
                               << "CO2 is not a setting that can be written";
    QTest::newRow("the serial number")
        << QStringList{"set", "IN", "SerialNumber=00000001", "--output", "OUT"}
        << "SerialNumber is not a setting that can be written";
    QTest::newRow("unknown name") << QStringList{"set", "IN", "Calibrashun=1", "--output", "OUT"}
                                  << "Unknown name \"Calibrashun\"";
    QTest::newRow("not NAME=VALUE") << QStringList{"set", "IN", "AlarmLevel", "--output", "OUT"}
                                    << "\"AlarmLevel\" is not NAME=VALUE";
    QTest::newRow("output folder missing")
        << QStringList{"set", "IN", "AlarmLevel=900", "--output", "/nonexistent/dir/x.set"}
        << "Couldn't create SetFile: Couldn't create a file next to /nonexistent/dir/x.set";
}

void TestOrvoCliSetFile::refusedLeavesEverythingAsItWas() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const QString in = path(QStringLiteral("in-%1.set").arg(QTest::currentDataTag()));
    const QString out = path(QStringLiteral("out-%1.set").arg(QTest::currentDataTag()));
    QVERIFY(QFile::copy(path(QStringLiteral("saved.set")), in));
    const QByteArray original = test::readFile(in);
    // Placeholders become this row's real paths. The expected errors only ever name IN, so only IN
    // is replaced there.
    args.replaceInStrings(QStringLiteral("IN"), in);
    args.replaceInStrings(QStringLiteral("OUT"), out);
    error.replace(QStringLiteral("IN"), in);
    const CliRun r = run(args);
    // Every refusal is status 2, with exactly one line on standard error and nothing on standard
    // output.
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.startsWith("orvo-cli: " + error.toUtf8()) && r.err.count('\n') == 1, r.err);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(test::readFile(in), original);
    QVERIFY(!QFileInfo::exists(out));
}

// A value out of range or not exact: set refuses it in write's words.
void TestOrvoCliSetFile::refusalsAreWritesRefusals_data() {
    QTest::addColumn<QString>("assignment");
    // 70000 is beyond what the two-byte AlarmLevel can hold.
    QTest::newRow("out of range") << "AlarmLevel=70000";
    QTest::newRow("beyond Min") << "TempOffset=-50.1";
    // 1.25 scaled by ten is 12.5, which is not a whole step.
    QTest::newRow("not exact") << "TempOffset=1.25";
    QTest::newRow("not a number") << "MeasurementPeriod=often";
    QTest::newRow("not a bit text") << "EnabledBits::AlarmEnabled=maybe";
    // Five bytes are given for the four-byte DeviceKey.
    QTest::newRow("hex too long") << "DeviceKey=0102030405";
}

void TestOrvoCliSetFile::refusalsAreWritesRefusals() {
    QFETCH(QString, assignment);
    const QString out = path(QStringLiteral("refused-%1.set").arg(QTest::currentDataTag()));
    const CliRun set = run(
        {QStringLiteral("set"), path(QStringLiteral("saved.set")), assignment, "--output", out});
    QCOMPARE(set.status, 2);
    QVERIFY(!QFileInfo::exists(out));
    if (!assignment.startsWith(QLatin1String("DeviceKey"))) { // write takes no identity bytes
        // write runs without --link and must refuse with a message byte for byte the same as
        // set's.
        const CliRun write = run({QStringLiteral("write"), assignment});
        QCOMPARE(write.status, 2);
        QCOMPARE(set.err, write.err);
    }
    // The message starts with the setting's name, followed by ": " or " takes ".
    QVERIFY2(
        set.err.startsWith("orvo-cli: " + assignment.section('=', 0, 0).toUtf8() + ": ") ||
            set.err.startsWith("orvo-cli: " + assignment.section('=', 0, 0).toUtf8() + " takes "),
        set.err);
}

// Whatever is wrong with the file, the message names it and nothing is
// written; show and set refuse alike.
void TestOrvoCliSetFile::badFilesAreNamed_data() {
    QTest::addColumn<QByteArray>("content"); // "saved": the saved file, changed below
    QTest::addColumn<QString>("error");
    // Every variant starts from saved.set, which initTestCase must already have made.
    const QByteArray saved = test::readFile(path(QStringLiteral("saved.set")));
    QByteArray tampered = saved;
    // One data byte is changed while the seal stays, so the seal no longer matches.
    tampered.replace("0020: 01 90", "0020: 01 91");
    // The seal is cut off, so the type and map variants fail on the description lookup rather than
    // the seal.
    QByteArray unsealed = saved.left(saved.indexOf("---SHA256"));
    QByteArray otherType = unsealed;
    // 02 becoming 09 turns the type bytes into 01 09, type 265. 05 becoming 07 names memory map 7.
    // The copied folder has no definition for either.
    otherType.replace("00 01 02 05 ", "00 01 09 05 ");
    QByteArray otherMap = unsealed;
    otherMap.replace("00 01 02 05 ", "00 01 02 07 ");
    QTest::newRow("tampered") << tampered << ": Invalid set file, line 273: the file was changed";
    QTest::newRow("unknown type") << otherType
                                  << " is for meter type 265, memory map 5, which the program has "
                                     "no description for (no Definitions/Type265.def)";
    QTest::newRow("unknown memory map") << otherMap << "(no Definitions/MemMap7.def)";
    QTest::newRow("malformed") << QByteArray("---SETFILEX4703---\r\n$11\r\nSIZE = 10\r\n")
                               << ": Invalid set file, line 3: SIZE 10 needs 1 rows";
    QTest::newRow("no sections") << QByteArray("---SETFILEX4703---\r\n")
                                 << ": the set file holds no EEPROM image";
    // One byte over 2 MiB of spaces, refused by its size.
    QTest::newRow("2 MiB + 1") << QByteArray(2 * 1024 * 1024 + 1, ' ')
                               << " is larger than 2 MiB: not a set file";
}

void TestOrvoCliSetFile::badFilesAreNamed() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const QString file = path(QStringLiteral("bad-%1.set").arg(QTest::currentDataTag()));
    QVERIFY(test::writeFile(file, content));
    const QString out = path(QStringLiteral("bad-out.set"));
    // Both show and set run on every bad file; neither may write the output or print to standard
    // output.
    for (const QStringList& args :
         {QStringList{QStringLiteral("show"), file},
          QStringList{QStringLiteral("set"), file, QStringLiteral("AlarmLevel=900"),
                      QStringLiteral("--output"), out}}) {
        const CliRun r = run(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.startsWith("orvo-cli: " + file.toUtf8()) && r.err.contains(error.toUtf8()),
                 r.err);
        QCOMPARE(r.out, QByteArray());
        QVERIFY(!QFileInfo::exists(out));
    }
}

// In place: the file changes, and the settings before its sections (a type
// change the upload is asked for) stay.
void TestOrvoCliSetFile::inPlaceKeepsTheFilesSettings() {
    const QByteArray saved = test::readFile(path(QStringLiteral("saved.set")));
    // The seal is cut so the header settings can be inserted; set seals the file again, as
    // sealed() checks below.
    QByteArray text = saved.left(saved.indexOf("---SHA256"));
    text.replace("---SETFILEX4703---\r\n",
                 "---SETFILEX4703---\r\nCHANGETYPE = 1\r\nOLDTYPE = 101\r\n");
    const QString file = path(QStringLiteral("typechange.set"));
    QVERIFY(test::writeFile(file, text));
    const CliRun r = run({QStringLiteral("set"), file, QStringLiteral("AlarmLevel=900"),
                          QStringLiteral("--in-place"), QStringLiteral("--json")});
    QVERIFY2(r.status == 0, r.err);
    // The alarm level goes from 1000 to 900, which is 0x0384 at 0x26.
    QCOMPARE(test::jsonAt(r.json(), QStringLiteral("changes/0/old")).toDouble(), 1000.0);
    QCOMPARE(test::jsonAt(r.json(), QStringLiteral("changes/0/new")).toDouble(), 900.0);
    PontisSetFile changed;
    changed.ReadSetFile(file);
    QVERIFY(changed.sealed());
    QCOMPARE(changed.GetSetting(QStringLiteral("CHANGETYPE")), QStringLiteral("1"));
    QCOMPARE(changed.GetSetting(QStringLiteral("OLDTYPE")), QStringLiteral("101"));
    QCOMPARE(changed.section(SetFileParser::DataSection)->mid(0x26, 2),
             QByteArray::fromHex("0384"));
}

// Saved from a meter on a serial line, changed with no meter, uploaded: the
// meter holds the changed values, and the values not changed are as before.
void TestOrvoCliSetFile::editedFileUploadsIntoAMeter() {
    test::EmulatorProcess emu;
    QString error;
    const QString tty = path(QStringLiteral("tty"));
    // This test has its own emulator and runs the shipped orvo-cli, not m_cli.
    QVERIFY2(emu.start({QStringLiteral("--link"), tty}, &error), qPrintable(error));
    const auto onLine = [&](QStringList args) {
        return test::runCli(path(QStringLiteral("data")),
                            QStringList{QStringLiteral("--link"), tty} + args);
    };
    // Ten bytes from 0x20: CalibrationTarget 400 (01 90), MeasurementPeriod 2, 00 A8, alarm level
    // 1000 (03 E8) and the bit word 00 03 at 0x28.
    QVERIFY(emu.command(QStringLiteral("poke eeprom 0x20 01 90 00 02 00 A8 03 E8 00 03"))
                .startsWith(QLatin1String("ok")));
    const QString saved = path(QStringLiteral("emu.set"));
    const QString edited = path(QStringLiteral("emu-edited.set"));
    QCOMPARE(onLine({QStringLiteral("save"), saved}).status, 0);
    // set runs without --link, on the file alone.
    const CliRun set = test::runCli(
        path(QStringLiteral("data")),
        {QStringLiteral("set"), saved, QStringLiteral("CalibrationTarget=450"),
         QStringLiteral("MeasurementPeriod=16"), QStringLiteral("EnabledBits::AlarmEnabled=0"),
         QStringLiteral("--output"), edited});
    QVERIFY2(set.status == 0, set.err);
    // The meter's memory is untouched by set.
    QCOMPARE(emu.command(QStringLiteral("peek eeprom 0x20 10")),
             QStringLiteral("ok peek 01 90 00 02 00 a8 03 e8 00 03"));
    const CliRun up = onLine({QStringLiteral("upload"), edited});
    QVERIFY2(up.status == 0, up.err);
    // 450 is 01 c2, period 16 is 00 10, and clearing the alarm bit turns 00 03 into 00 01; 00 a8
    // and 03 e8 stay as they were.
    QCOMPARE(emu.command(QStringLiteral("peek eeprom 0x20 10")),
             QStringLiteral("ok peek 01 c2 00 10 00 a8 03 e8 00 01"));
    const CliRun read = onLine({QStringLiteral("read"), QStringLiteral("CalibrationTarget"),
                                QStringLiteral("EnabledBits::AlarmEnabled")});
    QVERIFY2(read.out ==
                 "CalibrationTarget = 450 ppm\nEnabledBits::AlarmEnabled = Alarm disabled\n",
             read.out);
}

QTEST_GUILESS_MAIN(TestOrvoCliSetFile)
#include "test_orvo_cli_set_file.moc"

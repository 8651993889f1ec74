// orvo-cli as a script sees it: invocations against the simulated meter,
// each with its exit status and what it printed.
#include "meter_description/definition_scrambler.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "support/files.h"
#include "tools/cli_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvo;
using test::CliRun;

// A program folder of its own, orvo-cli in it: the program finds its
// definitions and pontis.ini beside itself. The window and its plug-ins are
// no part of orvo-cli's work.
bool copyProgramFolder(const QString& to) {
    // shipped is the folder of the built orvo-cli; the filter keeps every file that is not
    // executable, plus orvo-cli itself, and drops everything under plugins/, with rel taken
    // relative to shipped.
    const QString shipped = QFileInfo(QStringLiteral(ORVO_CLI_PATH)).absolutePath();
    return test::copyFiles(shipped, to, [&](const QString& rel) {
        return !rel.startsWith(QLatin1String("plugins/")) &&
               (!QFileInfo(shipped + '/' + rel).isExecutable() || rel == QLatin1String("orvo-cli"));
    });
}

// m_dir lives as long as the test object, so files under its data folder, such as backups, stay in
// place from one slot to the next.
class TestOrvoCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    CliRun run(const QStringList& args) {
        // Every run of the default program uses m_dir/data as its data folder, so those runs share
        // backups and settings.
        return test::runCli(m_dir.filePath(QStringLiteral("data")), args);
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A saved set file of the simulated meter, read back.
    SetFileImage savedImage() {
        const QString file = path(QStringLiteral("saved.set"));
        const CliRun saved = run({QStringLiteral("save"), file});
        // A failed save only warns; the sections then come back empty, and a caller's size check
        // fails instead of reading past the end.
        if (saved.status != 0)
            qWarning() << saved.err;
        PontisSetFile parsed;
        parsed.ReadSetFile(file);
        // A missing section becomes an empty array through value_or, so the image can be built
        // whatever the parser found.
        return {parsed.section(SetFileParser::DataSection).value_or(QByteArray()),
                parsed.section(SetFileParser::MaskSection).value_or(QByteArray())};
    }

private Q_SLOTS:
    void invocation_data();
    void invocation();
    void watchWritesCompleteCsv();
    void watchWritesBitsAsOneAndZero();
    void watchEndsCleanlyOnSigterm();
    void watchNeverEmptiesAFile_data();
    void watchNeverEmptiesAFile();
    void saveThenDiff();
    void uploadRefusesAnotherType();
    void aDamagedDefinitionEndsTheCommand_data();
    void aDamagedDefinitionEndsTheCommand();
    void withoutPontisIniTheSimulatedMeterIsNamed();
    void backupThenRestore();
    void restoreOfABackupThatMarksNothingFails();
    void aBrokenDefinitionIsAMeterFailure();
};

// Arguments -> status; then a text stdout (or, with "err:", stderr) must hold,
// or a JSON field ("path=value") the document must have.
void TestOrvoCli::invocation_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expect");
    QTest::addColumn<QString>("absent");

    const auto row = [](const char* name, const QStringList& args, int status,
                        const QString& expect, const QString& absent = QString()) {
        QTest::newRow(name) << args << status << expect << absent;
    };
    row("identify json", {"identify", "--json"}, 0, "typeNumber=258");
    row("identify serial", {"identify", "--json"}, 0, "serialNumber=0012D687");
    row("identify memory map", {"identify"}, 0, "Memory map:    5");
    row("list", {"list"}, 0, "CalibrationTarget                EEPROM 0020    2 ppm");
    row("list writable", {"list", "--json"}, 0, "variables/0/writable=false");
    // Lite's list must name CO2 and must not print Temperature at all.
    row("list lite hides disabled", {"--meter", "ZentorZ2Lite", "list"}, 0, "CO2", "Temperature");
    // 400 is 0x0190, so the raw bytes read at 0020 are 01 90, high byte first.
    row("read raw", {"read", "CalibrationTarget", "--raw"}, 0,
        "CalibrationTarget = 400 ppm [01 90]");
    row("read json", {"read", "MeasurementPeriod", "--json"}, 0, "values/0/value=2");
    row("read bit", {"read", "EnabledBits::ABCActive", "--json"}, 0, "values/0/unit=");
    row("read bit set", {"read", "EnabledBits::AlarmEnabled", "--json"}, 0, "values/0/value=true");
    row("read bit clear", {"read", "EnabledBits::SensorError", "--json"}, 0,
        "values/0/value=false");
    row("read case-insensitive", {"read", "co2", "--json"}, 0, "values/0/name=CO2");
    // The rows keep two exit statuses apart: 2 for a command line the program refuses and 1 when
    // the meter work fails, as with the missing serial port.
    row("read unknown suggests", {"read", "CalibrationTarhet"}, 2,
        "err:did you mean \"CalibrationTarget\"?");
    row("read nothing", {"read"}, 2, "err:read wants one or more names");
    row("write", {"write", "CalibrationTarget=450", "--json"}, 0, "writes/0/readBack=450");
    row("write verified", {"write", "AlarmLevel=1200", "--json"}, 0, "writes/0/verified=true");
    row("write shows old to new", {"write", "AlarmLevel=1200"}, 0,
        "AlarmLevel: 1000 ppm → 1200 ppm");
    // 1200 is 0x04B0, written high byte first at 0026, the address of AlarmLevel.
    row("write dry run", {"write", "--dry-run", "AlarmLevel=1200"}, 0, "would write 04 B0 at 0026");
    row("write out of range", {"write", "AlarmLevel=70000"}, 2, "err:AlarmLevel");
    row("write not a number", {"write", "AlarmLevel=lots"}, 2, "err:AlarmLevel");
    row("write reading refused", {"write", "CO2=500"}, 2, "err:CO2 is not a setting");
    row("write without value", {"write", "AlarmLevel"}, 2, "err:is not NAME=VALUE");
    // The missing arrow shows that nothing was written, AlarmLevel included, before the unknown
    // name was refused.
    row("write checks all first", {"write", "AlarmLevel=1200", "Nope=1"}, 2, "err:Unknown name",
        "→");
    row("dump eeprom range", {"dump", "--eeprom", "--from", "0x20", "--to", "0x27"}, 0,
        "0020: 01 90 00 02 00 A8 03 E8");
    row("dump json", {"dump", "--ram", "--from", "44", "--to", "47", "--json"}, 0,
        "bytes=00010205");
    // Three pages in one request, in address order.
    row("dump across pages", {"dump", "--eeprom", "--from", "0x0C", "--to", "0x27", "--json"}, 0,
        "bytes=00010205" + QString(32, '0') + "0190000200A803E8");
    row("dump past the end", {"dump", "--ram", "--to", "0x100"}, 2, "err:not inside");
    row("dump needs a memory", {"dump"}, 2, "err:one of --ram and --eeprom");
    row("watch interval zero", {"watch", "CO2", "--interval", "0"}, 2, "err:is not an interval");
    row("watch bad count", {"watch", "CO2", "--count", "-3"}, 2, "err:is not a count");
    row("watch unwritable csv", {"watch", "CO2", "--csv", "/nonexistent/dir/log.csv"}, 2,
        "err:Couldn't write /nonexistent/dir/log.csv");
    // The '>' form: on each JSON line that watch prints, values/CO2 must be a number above 0.
    row("watch json lines", {"watch", "CO2", "--interval", "20ms", "--count", "2", "--json"}, 0,
        "values/CO2>0");
    row("help", {"--help"}, 0, "upload FILE");
    row("help names the unknown outcome", {"--help"}, 0, "4 outcome unknown");
    row("command help", {"write", "--help"}, 0, "--dry-run");
    row("unknown command", {"wirte"}, 2, "err:did you mean \"write\"?");
    row("no command", {}, 2, "err:No command given");
    row("unknown option", {"read", "--bogus", "CO2"}, 2, "err:bogus");
    row("unknown meter", {"--meter", "ZentorZ3", "identify"}, 2, "err:did you mean");
    row("missing serial port", {"--link", "/nonexistent/tty", "identify"}, 1,
        "err:Couldn't connect to ORVO interface");
    row("upload missing file", {"upload", "/nonexistent.set"}, 2, "err:Couldn't upload setfile");
    row("diff missing file", {"diff", "/nonexistent.set", "--meter"}, 2, "err:/nonexistent.set");
}

void TestOrvoCli::invocation() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, expect);
    QFETCH(QString, absent);
    const CliRun r = run(args);
    // The status is checked first, and a mismatch shows stderr, so a failing row names its reason.
    QVERIFY2(
        r.status == status,
        qPrintable(
            QStringLiteral("status %1, stderr: %2").arg(r.status).arg(QString::fromUtf8(r.err))));
    const QString out = QString::fromUtf8(r.out);
    if (expect.startsWith(QLatin1String("err:"))) {
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(err.contains(expect.mid(4)), qPrintable(err));
        // Each error must fit on exactly one line of stderr, ended by its newline.
        QVERIFY2(err.count(QLatin1Char('\n')) == 1, qPrintable(err)); // one line
    } else if (args.contains(QStringLiteral("--json"))) {
        // One document, or one per line for watch.
        const QStringList lines = out.trimmed().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            QJsonParseError error{};
            const QJsonObject doc = QJsonDocument::fromJson(line.toUtf8(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
            // A '>' needs a path in front of it (index above 0), so a row whose expect begins with
            // '>' falls through to the '=' form.
            const qsizetype more = expect.indexOf(QLatin1Char('>'));
            if (more > 0) {
                QVERIFY2(test::jsonAt(doc, expect.left(more)).toDouble() >
                             expect.mid(more + 1).toDouble(),
                         qPrintable(line));
                continue;
            }
            const qsizetype eq = expect.indexOf(QLatin1Char('='));
            const QJsonValue v = test::jsonAt(doc, expect.left(eq));
            const QString want = expect.mid(eq + 1);
            const QString got =
                v.isDouble() ? QString::number(v.toDouble())
                : v.isBool() ? (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                             : v.toString();
            QCOMPARE(got, want);
        }
    } else {
        QVERIFY2(out.contains(expect), qPrintable(out));
    }
    // Only stdout is searched for the absent text.
    if (!absent.isEmpty())
        QVERIFY2(!out.contains(absent), qPrintable(out));
}

void TestOrvoCli::watchWritesCompleteCsv() {
    const QString csv = path(QStringLiteral("co2.csv"));
    // Three samples of two variables every 10 ms, written to a CSV file.
    const CliRun r =
        run({QStringLiteral("watch"), QStringLiteral("CO2"), QStringLiteral("Temperature"),
             QStringLiteral("--interval"), QStringLiteral("10ms"), QStringLiteral("--count"),
             QStringLiteral("3"), QStringLiteral("--csv"), csv});
    QCOMPARE(r.status, 0);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Lines end with CR LF, as the window's recordings do.
    const QStringList lines =
        QString::fromUtf8(f.readAll()).trimmed().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("time,CO2 [ppm],Temperature [degC]"));
    // A row is a timestamp with milliseconds and Z or an offset, a whole CO2 number, then a
    // temperature that may be negative and may have decimals.
    static const QRegularExpression rowForm(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d),"
                       "\\d+,-?\\d+(\\.\\d+)?$"));
    for (int i = 1; i < lines.size(); ++i)
        QVERIFY2(rowForm.match(lines[i]).hasMatch(), qPrintable(lines[i]));
}

// Bits go to the file as 1 and 0, as they stand in the meter.
void TestOrvoCli::watchWritesBitsAsOneAndZero() {
    const QString csv = path(QStringLiteral("bits.csv"));
    const CliRun r = run({QStringLiteral("watch"), QStringLiteral("EnabledBits::AlarmEnabled"),
                          QStringLiteral("EnabledBits::SensorError"), QStringLiteral("--interval"),
                          QStringLiteral("10ms"), QStringLiteral("--count"), QStringLiteral("2"),
                          QStringLiteral("--csv"), csv});
    QCOMPARE(r.status, 0);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Split on LF only; the trimmed on each line below removes the CR before the ending is
    // compared.
    const QStringList lines = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    for (int i = 1; i < lines.size(); ++i)
        QVERIFY2(lines[i].trimmed().endsWith(QLatin1String(",1,0")), qPrintable(lines[i]));
}

// SIGTERM between rows: status 0 and a file of whole rows.
void TestOrvoCli::watchEndsCleanlyOnSigterm() {
    const QString csv = path(QStringLiteral("term.csv"));
    // Started directly rather than through runCli, which only returns once the program ends;
    // without --count, watch runs until the signal.
    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    watch.setProcessEnvironment(env);
    watch.start(QStringLiteral(ORVO_CLI_PATH),
                {QStringLiteral("watch"), QStringLiteral("CO2"), QStringLiteral("--interval"),
                 QStringLiteral("30ms"), QStringLiteral("--csv"), csv});
    QVERIFY(watch.waitForStarted());
    // rows counts newlines in the file so far, and the wait holds until at least three lines are
    // there.
    const auto rows = [&] {
        QFile f(csv);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(rows() >= 3, 10000);
    // On Unix, QProcess::terminate sends SIGTERM.
    watch.terminate();
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch.exitCode(), 0);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.endsWith('\n'));
    // The file must hold exactly one line more than standard output printed, and end with a
    // newline.
    QCOMPARE(text.count('\n'), qsizetype(watch.readAllStandardOutput().count('\n') + 1));
}

// A file is opened only once the command can run, never replaced without
// --force; --append adds rows under the one header; "-" is standard output.
void TestOrvoCli::watchNeverEmptiesAFile_data() {
    QTest::addColumn<QStringList>("args"); // "FILE" stands for the CSV file
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");   // part of standard error
    QTest::addColumn<QString>("outcome"); // kept, appended, replaced or stdout
    // The base watch arguments for rows that reach the file, FILE standing for the CSV path.
    const QStringList co2{"watch", "CO2", "--count", "2", "--interval", "10ms", "--csv", "FILE"};
    QTest::newRow("mistyped name")
        << QStringList{"watch", "CO3", "--csv", "FILE", "--force"} << 2 << "Unknown name \"CO3\""
        << "kept";
    QTest::newRow("no link") << QStringList{"--link", "/nonexistent/tty", "watch", "CO2", "--csv",
                                            "FILE",   "--force"}
                             << 1 << "Couldn't connect to ORVO interface"
                             << "kept";
    QTest::newRow("file exists") << co2 << 2
                                 << "exists: --force replaces it, --append adds the rows to it"
                                 << "kept";
    QTest::newRow("append, other columns")
        << QStringList{"watch", "Temperature", "--count", "1", "--csv", "FILE", "--append"} << 2
        << "holds other columns (time,CO2 [ppm])"
        << "kept";
    QTest::newRow("append") << co2 + QStringList{"--append"} << 0 << ""
                            << "appended";
    QTest::newRow("force") << co2 + QStringList{"--force"} << 0 << ""
                           << "replaced";
    QTest::newRow("both") << co2 + QStringList{"--force", "--append"} << 2 << "not both"
                          << "kept";
    QTest::newRow("standard output")
        << QStringList{"watch", "CO2", "--count", "2", "--interval", "10ms", "--csv", "-"} << 0
        << ""
        << "stdout";
}

void TestOrvoCli::watchNeverEmptiesAFile() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, outcome);
    // The data tag names the file, so rows do not find each other's file in the shared m_dir.
    const QString csv = path(QStringLiteral("keep-%1.csv").arg(QTest::currentDataTag()));
    // A header and one row with CR LF endings, written before each run so every row starts from
    // the same file.
    const QByteArray earlier = "time,CO2 [ppm]\r\n2026-12-13T10:00:00.000+01:00,612\r\n";
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size());
    f.close();
    args.replaceInStrings(QStringLiteral("FILE"), csv);
    const CliRun r = run(args);
    QVERIFY2(r.status == status, r.err);
    // An empty error string is contained in any text, so rows with "" make no check on stderr.
    QVERIFY2(QString::fromUtf8(r.err).contains(error), r.err);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray now = f.readAll();
    static const QRegularExpression row(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT[0-9:.]+(Z|[+-]\\d\\d:\\d\\d),\\d+$"));
    // The last piece after splitting is what follows the final newline and is never counted;
    // chopped(1) removes the CR; from skips a header, e.g. "h\r\nA\r\nB\r\n" splits into four
    // pieces and from 1 counts A and B.
    const auto rows = [&](const QByteArray& text, int from) {
        const QList<QByteArray> lines = text.split('\n');
        int n = 0;
        for (int i = from; i < lines.size() - 1; ++i)
            n += row.match(QString::fromUtf8(lines[i]).chopped(1)).hasMatch() ? 1 : 0;
        return n;
    };
    // Kept, or written to standard output: the file must be byte for byte what was there before.
    if (outcome == "kept" || outcome == "stdout") {
        QCOMPARE(now, earlier);
    } else if (outcome == "appended") {
        QVERIFY(now.startsWith(earlier));
        QCOMPARE(rows(now.mid(earlier.size()), 0), 2);
        // Only one header in the whole file: --append adds rows and no second header.
        QCOMPARE(now.count("time,"), 1);
    } else {
        QVERIFY(now.startsWith("time,CO2 [ppm]\r\n"));
        QCOMPARE(rows(now, 1), 2);
        // The old data row, everything after the first newline of earlier, must be gone from the
        // replaced file.
        QVERIFY(!now.contains(earlier.mid(earlier.indexOf('\n') + 1)));
    }
    if (outcome == "stdout") {
        // With "-" the header and both rows go to standard output.
        QVERIFY(r.out.startsWith("time,CO2 [ppm]\r\n"));
        QCOMPARE(rows(r.out, 1), 2);
    }
}

// The meter's Type file cut mid-line, or longer than the format allows: the
// command ends naming the file and the reason, as the window does, instead
// of describing the meter by the standard file or by half a file.
void TestOrvoCli::aDamagedDefinitionEndsTheCommand_data() {
    // With keep 0 the whole file stays; 335 keeps only that many bytes of it.
    QTest::addColumn<int>("keep");       // bytes of the file kept; 0: all
    QTest::addColumn<int>("emptyLines"); // added at its end
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut mid-line") << 335 << 0 << " is cut short: its last line has no line end";
    // 32768 empty lines added to the full file take its line count past 32768.
    QTest::newRow("over 32768 lines") << 0 << 32768 << " has more than 32768 lines";
}

void TestOrvoCli::aDamagedDefinitionEndsTheCommand() {
    QFETCH(int, keep);
    QFETCH(int, emptyLines);
    QFETCH(QString, reason);
    QTemporaryDir program;
    QVERIFY(copyProgramFolder(program.path()));
    // ORVO_SOURCE_DIR points to the source tree, whose definition file is read as plain text.
    QFile source(qEnvironmentVariable("ORVO_SOURCE_DIR") + "/data/Definitions/Type258.def");
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray text = source.readAll();
    text = (keep > 0 ? text.left(keep) : text) + QByteArray(emptyLines, '\n');
    const QString type = program.filePath("Definitions/Type258.def");
    QFile stored(type);
    QVERIFY(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written through scrambleDefinitionBytes, so the copy holds the damaged text in that form in
    // place of the shipped file.
    stored.write(scrambleDefinitionBytes(text));
    stored.close();
    // The copied program runs, so it finds the damaged file beside itself, while the data folder
    // stays the shared one.
    const CliRun r = test::runCli(path(QStringLiteral("data")), {QStringLiteral("identify")}, 60000,
                                  program.filePath("orvo-cli"));
    QCOMPARE(r.status, 1);
    // Exactly one line of stderr: the fixed prefix, the full path of the copied file, then the
    // reason from the data row.
    QCOMPARE(QString::fromUtf8(r.err),
             "orvo-cli: Couldn't load the meter description: " + type + reason + "\n");
}

// Without a pontis.ini anywhere the simulated meter answers, and a bench
// that meant its real meter is told so.
void TestOrvoCli::withoutPontisIniTheSimulatedMeterIsNamed() {
    QTemporaryDir program;
    QVERIFY(copyProgramFolder(program.path()));
    // The copy keeps every other file, so only the missing pontis.ini differs from a working
    // program folder.
    QVERIFY(QFile::remove(program.filePath("pontis.ini")));
    const CliRun r = test::runCli(path(QStringLiteral("data")), {QStringLiteral("identify")}, 60000,
                                  program.filePath("orvo-cli"));
    // The command still succeeds; the notice is a single line on stderr naming the folder that was
    // searched.
    QCOMPARE(r.status, 0);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith("orvo-cli: No pontis.ini in ") &&
                 err.endsWith(": the simulated meter is used\n") && err.count('\n') == 1,
             qPrintable(err));
}

// A saved file holds the settings and the type; compared with a changed copy
// the difference is named, and compared with the meter there is none.
void TestOrvoCli::saveThenDiff() {
    SetFileImage image = savedImage();
    QVERIFY(image.data.size() >= 0x28);
    // The same eight bytes at 0x20 that the EEPROM dump row of invocation_data shows.
    QCOMPARE(image.data.mid(0x20, 8), QByteArray::fromHex("01900002 00A803E8"));
    QCOMPARE(image.mask.mid(8, 4), QByteArray(4, '\0')); // the serial number is no setting
    QCOMPARE(image.data.mid(12, 4), QByteArray::fromHex("00010205")); // the type, unmarked
    const CliRun same =
        run({QStringLiteral("diff"), path(QStringLiteral("saved.set")), QStringLiteral("--meter")});
    QCOMPARE(same.status, 0);
    QVERIFY2(same.out.contains("No differences"), same.out);

    // 450 is 0x01C2 and 400 is 0x0190, so only the low byte at 0x21 changes.
    image.data[0x21] = char(0xC2); // 450 ppm
    image.data[0x29] = 0x02;       // ABC disabled, alarm still enabled
    image.data[0x30] = 0x55;
    // The byte at 0x30 is changed and marked in the mask; the diff reports it as the byte range
    // 0x30 to 0x30, while the values list stays at two entries.
    image.mask[0x30] = char(0xFF);
    QVERIFY(writeSetFile(path(QStringLiteral("changed.set")), setFileText(image)));
    const CliRun d = run({QStringLiteral("diff"), path(QStringLiteral("saved.set")),
                          path(QStringLiteral("changed.set")), QStringLiteral("--json")});
    QCOMPARE(d.status, 1); // different, as diff(1) says it
    const QJsonObject doc = d.json();
    QCOMPARE(test::jsonAt(doc, QStringLiteral("values/0/name")).toString(),
             QStringLiteral("CalibrationTarget"));
    QCOMPARE(test::jsonAt(doc, QStringLiteral("values/0/a")).toDouble(), 400.0);
    QCOMPARE(test::jsonAt(doc, QStringLiteral("values/0/b")).toDouble(), 450.0);
    QCOMPARE(test::jsonAt(doc, QStringLiteral("values/1/name")).toString(),
             QStringLiteral("EnabledBits::ABCEnabled"));
    QCOMPARE(test::jsonAt(doc, QStringLiteral("values/1/a")), QJsonValue(true));
    QCOMPARE(test::jsonAt(doc, QStringLiteral("values/1/b")), QJsonValue(false));
    QCOMPARE(test::jsonAt(doc, QStringLiteral("values")).toArray().size(), 2);
    QCOMPARE(test::jsonAt(doc, QStringLiteral("bytes/0/from")).toInt(), 0x30);
    QCOMPARE(test::jsonAt(doc, QStringLiteral("bytes/0/to")).toInt(), 0x30);

    const CliRun dry = run({QStringLiteral("upload"), QStringLiteral("--dry-run"),
                            path(QStringLiteral("changed.set"))});
    QCOMPARE(dry.status, 0);
    // The dry run of the changed file reports the two runs of addresses it would write, and exits
    // 0.
    QVERIFY2(dry.out.contains("Would write 2 runs: 0020-0029, 0030"), dry.out);
}

void TestOrvoCli::uploadRefusesAnotherType() {
    SetFileImage image = savedImage();
    image.data[14] = 0x09; // type 265
    QVERIFY(writeSetFile(path(QStringLiteral("other.set")), setFileText(image)));
    for (const QStringList& args :
         {QStringList{QStringLiteral("upload"), path(QStringLiteral("other.set"))},
          QStringList{QStringLiteral("upload"), QStringLiteral("--dry-run"),
                      path(QStringLiteral("other.set"))}}) {
        // Both the real upload and --dry-run must refuse with status 2, so the type is checked
        // before a dry run stops.
        const CliRun r = run(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("The SetFile isn't from this type of meter."), r.err);
    }
}

void TestOrvoCli::backupThenRestore() {
    // The backup is named by the serial number, under ORVO/OldSetFiles in the data folder.
    const CliRun first = run({QStringLiteral("backup"), QStringLiteral("--json")});
    QCOMPARE(first.status, 0);
    QCOMPARE(first.json().value(QStringLiteral("created")).toBool(), true);
    QVERIFY(QFile::exists(path(QStringLiteral("data/ORVO/OldSetFiles/0012D687.set"))));
    // A second backup finds the file and makes none, reporting created false.
    const CliRun again = run({QStringLiteral("backup"), QStringLiteral("--json")});
    QCOMPARE(again.json().value(QStringLiteral("created")).toBool(), false);
    const CliRun id = run({QStringLiteral("identify"), QStringLiteral("--json")});
    QCOMPARE(id.json().value(QStringLiteral("backup")).toBool(), true);
    // Without a terminal to ask on, restore wants --yes.
    const CliRun asked = run({QStringLiteral("restore")});
    QCOMPARE(asked.status, 2);
    const CliRun restored = run({QStringLiteral("restore"), QStringLiteral("--yes")});
    QVERIFY2(restored.status == 0, restored.err);
    QVERIFY2(restored.out.contains("Settings restored from the backup of 0012D687 made "),
             qPrintable(restored.out));
    // A backup cut short is set aside and made again, as the window does.
    const QString backup = path(QStringLiteral("data/ORVO/OldSetFiles/0012D687.set"));
    // Only the first 200 bytes of the backup are written back, a file cut short.
    const QByteArray cut = test::readFile(backup).left(200);
    QVERIFY(test::writeFile(backup, cut));
    const CliRun remade = run({QStringLiteral("backup"), QStringLiteral("--json")});
    QVERIFY2(remade.status == 0, remade.err);
    QCOMPARE(remade.json().value(QStringLiteral("created")).toBool(), true);
    // The damaged file is moved to a name that starts with the backup path and ".damaged-", and
    // keeps the cut bytes unchanged; the backup after it again finds the new file and creates
    // nothing.
    const QString aside = remade.json().value(QStringLiteral("setAside")).toString();
    QVERIFY2(aside.startsWith(backup + ".damaged-"), qPrintable(aside));
    QCOMPARE(test::readFile(aside), cut);
    QCOMPARE(run({QStringLiteral("backup"), QStringLiteral("--json")})
                 .json()
                 .value(QStringLiteral("created"))
                 .toBool(),
             false);
}

// The backup names the meter's type but marks no byte: nothing restored is
// a failure, told on standard error.
void TestOrvoCli::restoreOfABackupThatMarksNothingFails() {
    // A data folder of its own, so the backup in the shared folder takes no part.
    const QString data = path(QStringLiteral("unmarked"));
    // Data and mask are 0x30 zero bytes each; only the type bytes at 12 to 15 are filled in, so
    // the type check passes while no byte is marked to write.
    SetFileImage image{QByteArray(0x30, '\0'), QByteArray(0x30, '\0')};
    image.data.replace(12, 4, QByteArray::fromHex("00010205"));
    const QString backup = data + QStringLiteral("/ORVO/OldSetFiles/0012D687.set");
    QVERIFY(QDir().mkpath(QFileInfo(backup).absolutePath()));
    QVERIFY(writeSetFile(backup, setFileText(image)));
    const CliRun r = test::runCli(data, {QStringLiteral("restore"), QStringLiteral("--yes")});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("Couldn't restore setfile: the backup set file " + backup.toUtf8() +
                            " holds nothing to write"),
             r.err);
    // Nothing goes to stdout; the failure is told on stderr alone with status 1.
    QCOMPARE(r.out, QByteArray());
}

// The program folder copied, its type file with a row the definitions
// refuse: what they raise is told with the file and the row, as a failure of
// the meter work.
void TestOrvoCli::aBrokenDefinitionIsAMeterFailure() {
    // The copy goes under m_dir/program, so the next run of the default program still finds the
    // shipped files.
    const QDir copy(path(QStringLiteral("program")));
    QVERIFY(copyProgramFolder(copy.path()));
    const QString type = copy.filePath(QStringLiteral("Definitions/Type258.def"));
    QByteArray bytes = test::readFile(type);
    const QByteArray row = "CalibrationTarget\tCalibrationTarget\tppm\t0\t0\t0\t1\t";
    // The row prefix decides which form was found; the changed text is written back in that same
    // form.
    const bool plain = bytes.contains(row); // a development build stores them so
    QByteArray text = plain ? bytes : unscrambleDefinitionBytes(bytes);
    QVERIFY(text.contains(row + "1\t"));
    // The field after the prefix goes from 1 to 0, the field the expected error names Div.
    text.replace(row + "1\t", row + "0\t");
    QVERIFY(test::writeFile(type, plain ? text : scrambleDefinitionBytes(text)));
    const CliRun r = test::runCli(path(QStringLiteral("data")),
                                  {QStringLiteral("read"), QStringLiteral("CalibrationTarget")},
                                  60000, copy.filePath(QStringLiteral("orvo-cli")));
    // Status 1 and a single stderr line giving the copied file, the variable and the reason.
    QCOMPARE(r.status, 1);
    QCOMPARE(QString::fromUtf8(r.err), "orvo-cli: Couldn't load the meter description: " + type +
                                           ": CalibrationTarget: Div is 0 in its definition row\n");
}

QTEST_GUILESS_MAIN(TestOrvoCli)
#include "test_orvo_cli.moc"

// What a command-line user expects of every program: help and the version
// on request, without a display and without touching the meter; a window
// that says in one line why it cannot open; diff's exit statuses; names
// matched without regard to case and by their start.
#include "pontis/emulator_process.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "support/files.h"
#include "tools/cli_run.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace orvo;

namespace {

// Every program path and the expected version come from the build.
const QString Orvo = QStringLiteral(ORVO_PATH);
const QString OrvoCli = QStringLiteral(ORVO_CLI_PATH);
const QString ZentorEmu = QStringLiteral(ZENTOR_EMU_PATH);
const QString OrvoDefs = QStringLiteral(ORVO_DEFS_PATH);
const QString OrvoRegsvr = QStringLiteral(ORVO_REGSVR_PATH);
const QString Version = QStringLiteral(ORVO_EXPECTED_VERSION);

} // namespace

class TestCommandLineConventions : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime; // private to the user, as Qt wants it
    // One emulator serves every slot; it is started in initTestCase and keeps what earlier rows
    // wrote to it.
    test::EmulatorProcess m_emu;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // No display of any kind, and data and settings folders of the test's own.
    QProcessEnvironment withoutDisplay() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("data/settings")));
        return env;
    }
    test::CliRun cli(const QStringList& args) {
        return test::runCli(path(QStringLiteral("data")), args);
    }
    // orvo-cli ends with status and says said on stdout (on stderr after "err:").
    void expectCli(const QStringList& args, int status, const QString& said) {
        const test::CliRun r = cli(args);
        QVERIFY2(r.status == status, r.err);
        const bool onError = said.startsWith("err:");
        const QString text = QString::fromUtf8(onError ? r.err : r.out);
        QVERIFY2(text.contains(onError ? said.mid(4) : said), qPrintable(text));
    }

private Q_SLOTS:
    void initTestCase();
    void helpAndVersionDoNothingElse_data();
    void helpAndVersionDoNothingElse();
    void windowCommandLine_data();
    void windowCommandLine();
    void diffStatus_data();
    void diffStatus();
    void namesMatch_data();
    void namesMatch();
};

void TestCommandLineConventions::initTestCase() {
    QString error;
    QVERIFY2(m_emu.start({QStringLiteral("--link"), path(QStringLiteral("meter"))}, &error),
             qPrintable(error));
    // Two set files of the simulated meter: as it is, and with a setting changed.
    QCOMPARE(cli({QStringLiteral("save"), path(QStringLiteral("same.set"))}).status, 0);
    PontisSetFile saved;
    saved.ReadSetFile(path(QStringLiteral("same.set")));
    SetFileImage image{saved.section(SetFileParser::DataSection).value_or(QByteArray()),
                       saved.section(SetFileParser::MaskSection).value_or(QByteArray())};
    // This makes sure byte 0x21 is edited from its known starting value, so the diff rows can name
    // both values.
    QCOMPARE(image.data.mid(0x20, 2), QByteArray::fromHex("0190"));
    image.data[0x21] = char(0xC2); // CalibrationTarget 400 -> 450 ppm
    // other.set differs from same.set only at 0x21.
    QVERIFY(writeSetFile(path(QStringLiteral("other.set")), setFileText(image)));
}

// program, arguments ("METER" is the emulator's port, "TMP/" the test's
// folder), what standard output holds, and a path the work would have made.
void TestCommandLineConventions::helpAndVersionDoNothingElse_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expect");
    QTest::addColumn<QString>("notMade");
    // Adds four rows per program: --help, --help-all and -h must show helpText, and --version must
    // print exactly "name version" and a line end.
    const auto rows = [](const char* name, const QString& program, const QString& helpText) {
        const QString n = QString::fromLatin1(name);
        QTest::addRow("%s --help", name) << program << QStringList{"--help"} << helpText << "";
        QTest::addRow("%s --help-all", name)
            << program << QStringList{"--help-all"} << helpText << "";
        QTest::addRow("%s -h", name) << program << QStringList{"-h"} << helpText << "";
        QTest::addRow("%s --version", name)
            << program << QStringList{"--version"} << n + " " + Version + "\n"
            << "";
    };
    rows("orvo", Orvo, "The window needs a display");
    rows("orvo-cli", OrvoCli, "Commands:");
    rows("zentor-emu", ZentorEmu, "Serves a simulated Zentor meter");
    rows("orvo-defs", OrvoDefs, "usage: orvo-defs COMMAND");
    rows("orvo-regsvr", OrvoRegsvr, "LIBRARY");
    // notMade is optional; when given, that path must still be missing after the run.
    const auto row = [](const char* name, const QString& program, const QStringList& args,
                        const QString& expect, const QString& notMade = QString()) {
        QTest::newRow(name) << program << args << expect << notMade;
    };
    // A help flag wins even after a write command; the help text shown is that command's.
    row("a write with --help-all", OrvoCli,
        {"--link", "METER", "write", "AlarmLevel=1200", "--help-all"}, "--dry-run");
    row("a write with -h first", OrvoCli, {"-h", "--link", "METER", "write", "AlarmLevel=1200"},
        "--dry-run");
    row("a restore with --version", OrvoCli, {"--link", "METER", "restore", "--yes", "--version"},
        "orvo-cli " + Version);
    // A help flag also wins over an unknown option placed before it.
    row("an upload with --help and a bad option", OrvoCli,
        {"--link", "METER", "upload", "TMP/same.set", "--bogus", "--help"}, "upload FILE");
    row("a save with --help", OrvoCli, {"--link", "METER", "save", "TMP/saved.set", "--help"},
        "save FILE", "TMP/saved.set");
    row("the emulator's link with --help", ZentorEmu, {"--link", "TMP/emu-link", "--help"},
        "--profile", "TMP/emu-link");
    row("a scramble with --help", OrvoDefs, {"scramble", "TMP/same.set", "TMP/out.def", "--help"},
        "scramble IN OUT", "TMP/out.def");
    row("a registration with --help", OrvoRegsvr, {"TMP/lib.so", "TMP/components.reg", "--help"},
        "--unregister", "TMP/components.reg");
}

void TestCommandLineConventions::helpAndVersionDoNothingElse() {
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, expect);
    QFETCH(QString, notMade);
    // METER becomes the emulator's port, and TMP/ becomes the test folder's path.
    for (QString& a : args)
        a = a == "METER" ? m_emu.port() : a.replace("TMP/", path(QString()));
    // Each program gets up to 60000 ms and runs with no display.
    const test::ProgramRun r = test::runProgram(program, args, 60000, withoutDisplay());
    QVERIFY2(r.exitCode == 0, r.err);
    QVERIFY2(r.out.contains(expect.toUtf8()), r.out);
    // stderr stays empty even when an unknown option was given.
    QVERIFY2(r.err.isEmpty(), r.err);
    if (!notMade.isEmpty())
        QVERIFY(!QFileInfo::exists(QString(notMade).replace("TMP/", path(QString()))));
    // The meter was never asked anything.
    QVERIFY2(m_emu.command("stats").startsWith("ok stats requests=0 "),
             qPrintable(m_emu.command("stats")));
}

// Without a display, or with one that cannot be reached, the window says why
// in one line; a line it cannot read is refused like every program's.
void TestCommandLineConventions::windowCommandLine_data() {
    QTest::addColumn<QString>("display"); // DISPLAY, or "offscreen"; "" none
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    // Without a display the window exits with 1.
    QTest::newRow("no display") << "" << QStringList{} << 1
                                << "orvo: the window needs a display: could not connect to display";
    QTest::newRow("a display that is not there")
        << ":29517" << QStringList{} << 1
        << "orvo: the window needs a display: could not connect to display :29517";
    // The offscreen platform lets Qt start, so these rows fail in argument parsing instead, with
    // status 2.
    QTest::newRow("an unknown option")
        << "offscreen" << QStringList{"--bogus"} << 2 << "orvo: Unknown option 'bogus'.";
    QTest::newRow("an argument") << "offscreen" << QStringList{"file.set"} << 2
                                 << "orvo: unexpected argument file.set";
}

void TestCommandLineConventions::windowCommandLine() {
    QFETCH(QString, display);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, said);
    QProcessEnvironment env = withoutDisplay();
    if (display == "offscreen") {
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
    } else if (!display.isEmpty())
        env.insert("DISPLAY", display);
    const test::ProgramRun r = test::runProgram(Orvo, args, 60000, env);
    QCOMPARE(r.exitCode, status);
    QVERIFY2(r.err.startsWith(said.toUtf8()), r.err);
    // Whatever the cause, exactly one line is written to stderr.
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.out.isEmpty(), r.out);
}

// As diff(1) and cmp(1): 0 the same, 1 different, 2 trouble.
void TestCommandLineConventions::diffStatus_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("the same file") << QStringList{"same.set", "same.set"} << 0 << "No differences";
    // --meter compares against the emulator, whose settings same.set was saved from.
    QTest::newRow("a file and its meter")
        << QStringList{"same.set", "--meter"} << 0 << "No differences";
    QTest::newRow("two files that differ")
        << QStringList{"same.set", "other.set"} << 1 << "CalibrationTarget: 400 ppm → 450 ppm";
    // The file's value comes first and the meter's second.
    QTest::newRow("a file the meter differs from")
        << QStringList{"other.set", "--meter"} << 1 << "CalibrationTarget: 450 ppm → 400 ppm";
    QTest::newRow("a file that is not there")
        << QStringList{"same.set", "gone.set"} << 2 << "err:gone.set";
    QTest::newRow("one file alone") << QStringList{"same.set"} << 2 << "err:diff wants two";
    // This --link overrides the default link, so the meter cannot be reached and the status is 2.
    QTest::newRow("a meter that cannot be reached")
        << QStringList{"same.set", "--meter", "--link", "/nonexistent/tty"} << 2
        << "err:Couldn't connect to ORVO interface";
}

void TestCommandLineConventions::diffStatus() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, said);
    // Only .set names become paths in the test folder; "/nonexistent/tty" stays as it is.
    for (QString& a : args)
        if (a.endsWith(".set"))
            a = path(a);
    // The command goes first, ahead of its arguments.
    args.prepend("diff");
    expectCli(args, status, said);
}

// Commands, variables and meters: the whole name without regard to case
// (the shown name before a memory-map name), else the one thing a start fits;
// a start that fits several is refused with them.
void TestCommandLineConventions::namesMatch_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // on stdout, or stderr after "err:"
    QTest::newRow("a name in other case") << QStringList{"read", "co2"} << 0 << "CO2 = ";
    QTest::newRow("a memory-map name") << QStringList{"read", "CO2Value"} << 0 << "CO2 = ";
    QTest::newRow("a memory-map name's start") << QStringList{"read", "co2v"} << 0 << "CO2 = ";
    QTest::newRow("a start of two names of one variable")
        << QStringList{"read", "temp"} << 0 << "Temperature = ";
    QTest::newRow("a shown name that starts another's memory-map name")
        << QStringList{"read", "Status"} << 0 << "Status = ";
    // A bit is found by the start of its own name or of its full "table::bit" name.
    QTest::newRow("a bit by its own name's start")
        << QStringList{"read", "abcen"} << 0 << "EnabledBits::ABCEnabled = ";
    QTest::newRow("a bit by its full name's start")
        << QStringList{"read", "enabledbits::warm"} << 0 << "EnabledBits::WarmingUp = ";
    // QtTest runs the slots in declaration order, so this write comes after diffStatus, and the
    // diff rows still see the meter as saved.
    QTest::newRow("a write by another case")
        << QStringList{"write", "alarmlevel=1100"} << 0 << "AlarmLevel: 1000 ppm → 1100 ppm";
    // A start that fits several names is refused with status 2 and lists every name it fits.
    QTest::newRow("a start that fits several")
        << QStringList{"read", "Alarm"} << 2
        << "err:Ambiguous name \"Alarm\": AlarmLevel, EnabledBits::AlarmActive, "
           "EnabledBits::AlarmEnabled";
    // A name that no name starts with gets a suggestion of the closest name.
    QTest::newRow("a name nothing starts with")
        << QStringList{"read", "CalibrationTarhet"} << 2
        << "err:Unknown name \"CalibrationTarhet\"; did you mean \"CalibrationTarget\"?";
    QTest::newRow("a command in other case") << QStringList{"Identify"} << 0 << "Type number:";
    QTest::newRow("a command's start") << QStringList{"id"} << 0 << "Type number:";
    // "re" fits both read and restore, so it is refused.
    QTest::newRow("a command's start that fits several")
        << QStringList{"re", "CO2"} << 2 << "err:Ambiguous command \"re\": read, restore";
    QTest::newRow("a meter's start")
        << QStringList{"--meter", "zentorz2l", "identify"} << 0 << "ZentorZ2Lite";
    // A whole name wins even though it is also the start of ZentorZ2Lite.
    QTest::newRow("a meter's whole name that starts another")
        << QStringList{"--meter", "zentorz2", "identify"} << 0 << "Meter:         ZentorZ2\n";
    QTest::newRow("a meter's start that fits several")
        << QStringList{"--meter", "Zentor", "identify"} << 2
        << "err:Ambiguous meter \"Zentor\": ZentorZ2, ZentorZ2Lite";
}

void TestCommandLineConventions::namesMatch() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, said);
    expectCli(args, status, said);
}

QTEST_GUILESS_MAIN(TestCommandLineConventions)
#include "test_command_line_conventions.moc"

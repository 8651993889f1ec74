// orvo-defs as authors and the build run it.

#include "meter_description/definition_fixture.h"
#include "support/files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;
using namespace orvo::test;

namespace {

// Runs the built orvo-defs, whose path the build supplies through ORVO_DEFS_EXE.
test::ProgramRun runTool(const QStringList& args) {
    return test::runProgram(QStringLiteral(ORVO_DEFS_EXE), args);
}

// The example has three variables and one table. The literal is split after \xB0 so that "C" is
// not read as another hex digit of that escape. The last table row has two fields where the head
// has three.
const QByteArray Example = "$EEPROMSize = 2048\n"
                           "$RAMSize = &H400\n"
                           "$Odd = say \"hi\" \\ \x01\xB0"
                           "C\n"
                           "[DefTable EnabledFunctions]\n"
                           "Function\tMemMapName\tUnit\n"
                           "CO2\tCO2Value\tppm\n"
                           "Status\tStatusWord\n";

} // namespace

// All slots share one temporary folder, so files such as Type.def are rewritten by each test that
// uses them.
class TestOrvoDefs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scrambleAndUnscrambleRoundTrip();
    void scrambleEndsTheLastLine_data();
    void scrambleEndsTheLastLine();
    void dumpPrintsTheParsedFileAsJson();
    void dumpPlainGivesTheSameJson();
    void dumpReportsWhatItSkipped();
    void dumpOfUnreadableFileFails_data();
    void dumpOfUnreadableFileFails();
    void wrongArgumentsShowUsage();

private:
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};

// 600 bytes cycling through 0..255 contain every byte value, most of them more than once; the
// round trip through the stored form must give them back exactly.
void TestOrvoDefs::scrambleAndUnscrambleRoundTrip() {
    QByteArray text;
    for (int i = 0; i < 600; ++i)
        text += static_cast<char>(i % 256);
    text += '\n'; // a last line ended, as every stored file's is
    QVERIFY(writeBytes(path("plain.def"), text));
    QCOMPARE(runTool({"scramble", path("plain.def"), path("stored.def")}).exitCode, 0);
    // The tool's stored form must equal the library's scrambleDefinitionBytes output for the same
    // text.
    QCOMPARE(test::readFile(path("stored.def")), scrambleDefinitionBytes(text));
    QCOMPARE(runTool({"unscramble", path("stored.def"), path("back.def")}).exitCode, 0);
    QCOMPARE(test::readFile(path("back.def")), text);
}

// A hand-written file whose last line has no line end gets one, in the
// file's style, and the program then reads it (and does not take it for a
// file cut short).
void TestOrvoDefs::scrambleEndsTheLastLine_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("stored"); // as unscrambled
    QTest::newRow("LF file") << QByteArray("$A = 1\n$B = 2") << QByteArray("$A = 1\n$B = 2\n");
    QTest::newRow("CR LF file") << QByteArray("$A = 1\r\n$B = 2")
                                << QByteArray("$A = 1\r\n$B = 2\r\n");
}

void TestOrvoDefs::scrambleEndsTheLastLine() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, stored);
    QVERIFY(writeBytes(path("hand.def"), text));
    const test::ProgramRun run = runTool({"scramble", path("hand.def"), path("hand-stored.def")});
    QCOMPARE(run.exitCode, 0);
    // The added line end is reported on stderr, yet the exit status stays 0.
    QVERIFY2(run.err.contains("the last line had no line end; one was added"), run.err);
    QCOMPARE(test::readFile(path("hand-stored.def")), scrambleDefinitionBytes(stored));
    const test::ProgramRun dump = runTool({"dump", path("hand-stored.def")});
    QCOMPARE(dump.exitCode, 0);
    // Both variables are read back, so the last line was not dropped.
    QCOMPARE(QJsonDocument::fromJson(dump.out)["variables"].toArray().size(), 2);
}

void TestOrvoDefs::dumpPrintsTheParsedFileAsJson() {
    QVERIFY(writeScrambled(path("Type.def"), Example));
    const test::ProgramRun run = runTool({"dump", path("Type.def")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QJsonParseError error;
    const QJsonObject doc = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray vars = doc["variables"].toArray();
    QCOMPARE(vars.size(), 3);
    QCOMPARE(vars[0].toObject()["name"].toString(), "EEPROMSize");
    // "2048" comes out as a JSON string, while &H400 comes out as the number 1024.
    QVERIFY(vars[0].toObject()["value"].isString());
    QCOMPARE(vars[1].toObject()["value"], QJsonValue(1024));
    // Quotes, backslashes and the odd bytes pass through into JSON unchanged, read as Latin-1.
    QCOMPARE(vars[2].toObject()["value"].toString(), QString::fromLatin1("say \"hi\" \\ \x01\xB0"
                                                                         "C"));
    const QJsonObject table = doc["tables"].toArray()[0].toObject();
    QCOMPARE(table["name"].toString(), "EnabledFunctions");
    QCOMPARE(table["head"].toArray().size(), 3);
    const QJsonArray rows = table["rows"].toArray();
    QCOMPARE(rows.size(), 2);
    // Each cell pairs the head's column name with the row's value.
    QCOMPARE(rows[0].toArray()[2].toObject(), (QJsonObject{{"name", "Unit"}, {"value", "ppm"}}));
    // A short row keeps only the cells it has; no empty cell is added for the missing column.
    QCOMPARE(rows[1].toArray().size(), 2);
}

void TestOrvoDefs::dumpPlainGivesTheSameJson() {
    QVERIFY(writeScrambled(path("Type.def"), Example));
    QVERIFY(writeBytes(path("Type.txt"), Example));
    const test::ProgramRun plain = runTool({"dump", path("Type.txt"), "--plain"});
    QCOMPARE(plain.exitCode, 0);
    // --plain reads unscrambled text, and the JSON must be byte for byte what the stored file
    // gives.
    QCOMPARE(plain.out, runTool({"dump", path("Type.def")}).out);
}

void TestOrvoDefs::dumpReportsWhatItSkipped() {
    // Two lines the parser skips, then one good variable.
    QVERIFY(writeScrambled(path("Bad.def"), "$NoEquals\n[Short]\n$V = 1\n"));
    const test::ProgramRun run = runTool({"dump", path("Bad.def")});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.err.trimmed().split('\n');
    // There is one stderr line per skipped line, each naming its line number, and the exit status
    // still stays 0.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].contains("line 1"));
    QVERIFY(lines[1].contains("line 2"));
    QCOMPARE(QJsonDocument::fromJson(run.out)["variables"].toArray().size(), 1);
}

void TestOrvoDefs::dumpOfUnreadableFileFails_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << "missing.def";
    QTest::newRow("empty") << "empty.def";
    // "." is the test folder itself, a directory rather than a file.
    QTest::newRow("directory") << ".";
}

void TestOrvoDefs::dumpOfUnreadableFileFails() {
    QFETCH(QString, file);
    // empty.def is written before every row, so the "empty" row reads a file of zero bytes.
    QVERIFY(writeBytes(path("empty.def"), {}));
    const test::ProgramRun run = runTool({"dump", m_dir.filePath(file)});
    QVERIFY(run.exitCode != 0);
    QCOMPARE(run.out, QByteArray());
    // A failed dump says why in exactly one line and prints no JSON.
    QCOMPARE(run.err.count('\n'), 1);
}

void TestOrvoDefs::wrongArgumentsShowUsage() {
    // Usage errors end with status 2: no command, an unknown command, a missing argument, an
    // unknown option.
    QCOMPARE(runTool({}).exitCode, 2);
    QCOMPARE(runTool({"shuffle"}).exitCode, 2);
    QCOMPARE(runTool({"scramble", path("only-one")}).exitCode, 2);
    QCOMPARE(runTool({"dump", path("x"), "--fancy"}).exitCode, 2);
}

QTEST_GUILESS_MAIN(TestOrvoDefs)
#include "test_orvo_defs.moc"

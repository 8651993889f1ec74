// orvo-defs plugins: the entries of a plug-in list as the program sees them.
#include "meter_description/definition_scrambler.h"
#include "support/files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the built orvo-defs, whose path the build supplies through ORVO_DEFS_PATH.
orvo::test::ProgramRun orvoDefs(const QStringList& args) {
    return orvo::test::runProgram(QStringLiteral(ORVO_DEFS_PATH), args);
}

// Every call replaces list.xml in dir, so a later write replaces the file an earlier run has
// already read.
QString write(QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath("list.xml");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The first Plugin has no closing tag and the next two are complete, which yields two blocks. " //
// shown big" is cut from the Name, leaving " CO2 ".
const QByteArray SampleList = "<?xml version=\"1.0\"?>\n<MeterPlugins>\n"
                              "<Plugin>\n<Name> CO2 // shown big</Name>\n"
                              "<File>Tessel.clsValue</File>\n<Tab>Measurement</Tab>\n"
                              "<YCoord>100</YCoord>\n<AddressName>CO2</AddressName>\n"
                              "<Plugin>\n<Name>lost</Name>\n</Plugin>\n"
                              "<Plugin>\n<Name>lost too</Name>\n</Plugin>\n"
                              "</MeterPlugins>\n";

} // namespace

class TestOrvoDefsPlugins : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printsTheBlocksCreatePluginGets();
    void readsScrambledLikeTheProgram();
    void corruptOrMissingListFails_data();
    void corruptOrMissingListFails();
};

void TestOrvoDefsPlugins::printsTheBlocksCreatePluginGets() {
    QTemporaryDir dir;
    const orvo::test::ProgramRun run = orvoDefs({"plugins", write(dir, SampleList), "--plain"});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray blocks = QJsonDocument::fromJson(run.out).array();
    QCOMPARE(blocks.size(), 2); // the first entry lacks </Plugin>
    const QJsonObject first = blocks[0].toObject();
    // Each block has eight keys; those absent from the entry, such as XCoord, come out as empty
    // strings.
    QCOMPARE(first.keys().size(), 8);
    QCOMPARE(first["Name"].toString(), " CO2 ");
    QCOMPARE(first["File"].toString(), "Tessel.clsValue");
    QCOMPARE(first["YCoord"].toString(), "100");
    QCOMPARE(first["XCoord"].toString(), "");
    QCOMPARE(first["AddressName"].toString(), "CO2");
    QCOMPARE(blocks[1].toObject()["Name"].toString(), ""); // its elements fell outside
    // The array opens on its own line, and each block starts with Name.
    QVERIFY(run.out.startsWith("[\n{\"Name\":"));
}

void TestOrvoDefsPlugins::readsScrambledLikeTheProgram() {
    QTemporaryDir dir;
    const orvo::test::ProgramRun plain = orvoDefs({"plugins", write(dir, SampleList), "--plain"});
    const orvo::test::ProgramRun stored =
        orvoDefs({"plugins", write(dir, orvo::scrambleDefinitionBytes(SampleList))});
    QCOMPARE(stored.exitCode, 0);
    QCOMPARE(stored.out, plain.out);
    // A plain list read as stored yields no tagged line: no entries, no failure.
    const orvo::test::ProgramRun unscrambled = orvoDefs({"plugins", write(dir, SampleList)});
    QCOMPARE(unscrambled.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(unscrambled.out).array().size(), 0);
}

void TestOrvoDefsPlugins::corruptOrMissingListFails_data() {
    QTest::addColumn<QByteArray>("list"); // empty: no file at all
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no closing root") << QByteArray("<MeterPlugins>\n<Plugin>\n</Plugin>\n")
                                     << QByteArray("The function specification file is corrupt.");
    QTest::newRow("missing file") << QByteArray()
                                  << QByteArray("cannot be opened: it does not exist.");
    // The program's own bound on entries (it refuses such a list at start).
    QByteArray many = "<MeterPlugins>\n";
    for (int i = 0; i < 1001; ++i)
        many += "<Plugin>\n<Name>p</Name>\n</Plugin>\n";
    QTest::newRow("1001 entries") << many + "</MeterPlugins>\n"
                                  << QByteArray(
                                         "cannot be opened: it names more than 1000 plug-ins.");
}

void TestOrvoDefsPlugins::corruptOrMissingListFails() {
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    const QString path = list.isEmpty() ? dir.filePath("none.xml") : write(dir, list);
    const orvo::test::ProgramRun run = orvoDefs({"plugins", path, "--plain"});
    // A failure exits above zero, names its cause on stderr and prints nothing on stdout.
    QVERIFY(run.exitCode > 0);
    QVERIFY2(run.err.contains(message), run.err.constData());
    QVERIFY(run.out.isEmpty());
    // plugins without a file is a usage error, status 2.
    QCOMPARE(orvoDefs({"plugins"}).exitCode, 2);
}

QTEST_GUILESS_MAIN(TestOrvoDefsPlugins)
#include "test_orvo_defs_plugins.moc"

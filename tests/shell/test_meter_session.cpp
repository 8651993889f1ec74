// The window and orvo-cli identify and describe a meter through one
// MeterSession: for each meter answer and description folder of the table,
// both reach the same outcome, word for word.
#include "meter_description/definition_scrambler.h"
#include "shell_fixture.h"
#include "tools/cli_run.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace orvo {

namespace {

// The program folder with orvo-cli in it: the window's files, its plug-ins,
// and the one executable the command line needs.
bool copyProgramFolder(const QString& to) {
    const QString from = qEnvironmentVariable("ORVO_PROGRAM_DIR");
    return test::copyFiles(from, to, [&](const QString& rel) {
        return !QFileInfo(from + "/" + rel).isExecutable() || rel.startsWith("plugins/") ||
               rel == QLatin1String("orvo-cli");
    });
}

// The shipped source of a definition file, edited, stored as the build
// stores it.
bool replaceDefinition(const QString& program, const QString& name, const QString& from,
                       const QString& to) {
    QByteArray text =
        test::readFile(qEnvironmentVariable("ORVO_SOURCE_DIR") + "/data/Definitions/" + name);
    if (!text.contains(from.toUtf8()))
        return false;
    text.replace(from.toUtf8(), to.toUtf8());
    return test::writeFile(program + "/Definitions/" + name, scrambleDefinitionBytes(text));
}

// The identification the simulated meter gives at RAM 44. Its profile names
// its values through the memory map it reports; the standard one locates
// only the CO2 value among them.
bool setIdentification(const QString& program, const QString& hex) {
    const QString profile = program + "/zentor-demo.profile";
    const QByteArray shipped = "ram[44] = 00 01 02 05";
    const QByteArray answer = QByteArray::fromHex(hex.toLatin1());
    QByteArray text = test::readFile(profile);
    if (!text.contains(shipped) || answer.size() != 4)
        return false;
    text.replace(shipped, "ram[44] = " + answer.toHex(' '));
    if (answer[3] == 5)
        return test::writeFile(profile, text);
    QByteArrayList kept;
    for (const QByteArray& line : text.split('\n'))
        if (!line.startsWith("limit ") && !line.startsWith("follow ") &&
            (!line.startsWith("live ") || line.startsWith("live CO2Value ")))
            kept << line;
    return test::writeFile(profile, kept.join('\n'));
}

QString identified(qint64 type, qint64 memMap) {
    return QStringLiteral("type %1, memory map %2").arg(type).arg(memMap);
}

// What the window came to: the message it showed, or the meter it logged.
QString windowOutcome(test::ShellFixture& f) {
    f.endSplash();
    f.chooseMeter(0);
    if (f.window->tmrConnection()->isActive()) {
        f.window->tmrConnection_Timer();
        for (int i = 0; i < 5 && f.window->tmrUpdateMem()->isActive() && !f.window->backupReady();
             ++i)
            f.tick();
    }
    if (!f.messages.shown.isEmpty())
        return f.messages.texts().join('\n');
    static const QRegularExpression connected(
        R"(^Connected to meter .* \(type (\d+), memory map (\d+)\))");
    for (const QString& line : f.logMessages()) {
        const QRegularExpressionMatch m = connected.match(line);
        if (m.hasMatch())
            return identified(m.captured(1).toLongLong(), m.captured(2).toLongLong());
    }
    return QStringLiteral("(neither a message nor a meter)");
}

// What orvo-cli identify came to: its error, or the meter it reported.
QString cliOutcome(const QString& program, const QString& data) {
    const test::CliRun r = test::runCli(
        data, {QStringLiteral("identify"), QStringLiteral("--json")}, 60000, program + "/orvo-cli");
    if (r.status == 0)
        return identified(r.json().value("typeNumber").toInteger(),
                          r.json().value("memoryMap").toInteger());
    QString err = QString::fromUtf8(r.err).trimmed();
    return err.startsWith(QLatin1String("orvo-cli: ")) ? err.mid(10) : err;
}

} // namespace

class TestMeterSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowAndCliAgree_data();
    void windowAndCliAgree();
};

void TestMeterSession::windowAndCliAgree_data() {
    QTest::addColumn<QString>("answer"); // RAM 44 to 47, hexadecimal
    QTest::addColumn<QString>("file");   // the definition file edited; empty: none
    QTest::addColumn<QString>("from");   // text replaced in it
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("removed"); // definition files taken away
    QTest::addColumn<QString>("identified");  // empty: refused
    QTest::addColumn<QString>("named");       // the file a refusal names

    const QStringList none;
    QTest::newRow("the shipped meter") << "00010205"
                                       << ""
                                       << ""
                                       << "" << none << identified(258, 5) << "";
    QTest::newRow("a type without a file: TypeStd stands in")
        << "00030905"
        << ""
        << ""
        << "" << none << identified(777, 5) << "";
    QTest::newRow("a memory map without a file: MemMapStd stands in")
        << "00010209"
        << ""
        << ""
        << "" << none << identified(258, 9) << "";
    QTest::newRow("Meter: power mode not a number") << "00010205"
                                                    << "MeterZentorZ2.def"
                                                    << "$PowerMode = 1"
                                                    << "$PowerMode = one" << none << ""
                                                    << "MeterZentorZ2.def";
    QTest::newRow("Type: RAM size not a number") << "00010205"
                                                 << "Type258.def"
                                                 << "$RAMSize = 256"
                                                 << "$RAMSize = big" << none << ""
                                                 << "Type258.def";
    QTest::newRow("MemMap: an address no 16-bit meter has")
        << "00010205"
        << "MemMap5.def"
        << "MeasurementPeriod\t&H0022"
        << "MeasurementPeriod\t&HFFFFFFFF" << none << ""
        << "MemMap5.def";
    QTest::newRow("MemMap: an EEPROM beyond a two-byte address")
        << "00010205"
        << "MemMap5.def"
        << "# Memory map 5 "
        << "$OverrideEEPROMSize = &H7FFFFFFF\r\n# " << none << ""
        << "MemMap5.def";
    QTest::newRow("a type without a file, and no TypeStd") << "00030905"
                                                           << ""
                                                           << ""
                                                           << "" << QStringList{"TypeStd.def"} << ""
                                                           << "TypeStd.def";
}

void TestMeterSession::windowAndCliAgree() {
    QFETCH(QString, answer);
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, removed);
    QFETCH(QString, identified);
    QFETCH(QString, named);
    QTemporaryDir program;
    QTemporaryDir cliData;
    QVERIFY(copyProgramFolder(program.path()));
    QVERIFY(setIdentification(program.path(), answer));
    test::ShellFixture f(program.path()); // the demo meter reads the intact files
    if (!file.isEmpty())
        QVERIFY2(replaceDefinition(program.path(), file, from, to), "the shipped file changed");
    for (const QString& name : removed)
        QVERIFY(QFile::remove(program.path() + "/Definitions/" + name));

    const QString window = windowOutcome(f);
    const QString cli = cliOutcome(program.path(), cliData.path());
    if (identified.isEmpty()) {
        const QString prefix = "Couldn't load the meter description: " + program.path() +
                               "/Definitions/" + named + ": ";
        QVERIFY2(window.startsWith(prefix) && window.size() > prefix.size(), qPrintable(window));
    } else {
        QCOMPARE(window, identified);
    }
    QCOMPARE(cli, window);
}

} // namespace orvo

QTEST_MAIN(orvo::TestMeterSession)
#include "test_meter_session.moc"

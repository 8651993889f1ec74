/*
 * Exercises the simulated meter and the link that opens it. A meter answers nothing until
 * setPowerMode(1), and its replies carry flag bits that tests compare exactly. Reads and writes
 * are held to the RAM and EEPROM sizes. A fault schedule spoils a set number of requests, and live
 * values change only when a manual clock is advanced. Profile text sets all of this up, and any
 * bad line throws an Error that names the line. The link tests point the process-wide data,
 * program and user-settings folder overrides at temporary folders to choose which pontis.ini is
 * found, and clear them at the end.
 */
#include "platform/error.h"
#include "platform/late_binding.h"
#include "platform/paths.h"
#include "platform/settings_files.h"
#include "pontis/link/pontis_link.h"
#include "pontis/simulated_meter/profile_resolver.h"
#include "pontis/simulated_meter/simulated_meter.h"
#include "pontis/transport_factory.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace orvo;
using Fault = SimulatedMeter::Fault;
using Kind = SimulatedMeter::Request::Kind;

// Registers Fault as a metatype so that faultSchedule_data can use it as a QTest column type.
Q_DECLARE_METATYPE(SimulatedMeter::Fault)

namespace {} // namespace

class TestSimulatedMeter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newReplyIsClean();
    void routerFlagsMakeTheReplyFlagged();
    void demoMeterIdentifiesItself();
    void sleepingMeterDoesNotAnswer();
    void readsStayInsideTheMemory_data();
    void readsStayInsideTheMemory();
    void writesLandAndOutsideWritesFail();
    void faultSchedule_data();
    void faultSchedule();
    void faultsUntilResetLastUntilReset();
    void liveValuesWalkWithinTheirRange();
    void aLongPauseIsCaughtUpAtOnce();
    void profileIsRead();
    void badProfileNamesTheLine_data();
    void badProfileNamesTheLine();
    void shippedProfileNamesValuesThroughTheDefinitions();
    void linkOpensTheConfiguredTransport();
    void linkWithoutTransportSaysWhy();
    void installedLinkReadsTheSettingsFolder();
    void linkWithoutSettingsSaysItSimulates();
};

// A default-constructed reply has no flag bits and no data, so it is not flagged.
void TestSimulatedMeter::newReplyIsClean() {
    PontisReply r;
    QVERIFY(!r.isErrorFlagged());
    QVERIFY(r.data().isEmpty());
    QCOMPARE(r.flags(), 0u);
}

// Walks the three setters through member-function pointers and calls each on a fresh reply, so
// each setter is shown to flag the reply on its own.
void TestSimulatedMeter::routerFlagsMakeTheReplyFlagged() {
    for (auto set :
         {&PontisReply::setRangeError, &PontisReply::setNotAvailable, &PontisReply::setBusy}) {
        PontisReply r;
        (r.*set)();
        QVERIFY(r.isErrorFlagged());
        // Plug-ins read the flag by name as -1.
        QCOMPARE(platform::getProperty(QVariant::fromValue(r), "iserrorflagged").toInt(), -1);
    }
}

// The demo identification bytes 00 01 02 05 sit at RAM 44 and at EEPROM 12, and the default sizes
// are 256 bytes of RAM and 2048 of EEPROM.
void TestSimulatedMeter::demoMeterIdentifiesItself() {
    SimulatedMeter m;
    m.setPowerMode(1);
    QCOMPARE(m.readMemory(44, 4, true, false).data(), QByteArray::fromHex("00010205"));
    QCOMPARE(m.readMemory(12, 4, false, false).data(), QByteArray::fromHex("00010205"));
    QCOMPARE(m.ram().size(), 256);
    QCOMPARE(m.eeprom().size(), 2048);
}

// A new meter is asleep, so a read gives time-out and silent flags. Power mode 1 wakes it and
// power mode 0 puts it back to sleep.
void TestSimulatedMeter::sleepingMeterDoesNotAnswer() {
    SimulatedMeter m;
    const PontisReply asleep = m.readMemory(0, 0, true, false);
    QVERIFY(asleep.TimeOutError() && asleep.MeterSilent());
    QVERIFY(m.setPowerMode(1).isErrorFlagged() == false);
    QVERIFY(!m.readMemory(0, 0, true, false).isErrorFlagged());
    m.setPowerMode(0);
    QVERIFY(m.readMemory(0, 0, true, false).isErrorFlagged());
}

// A length of 0 asks for a 16-byte page. A page at 240 ends exactly at 256, the RAM size, while
// one at 248 would reach 264 and is refused. On the EEPROM side, 2047 + 1 ends at 2048 and fits,
// but 2047 + 2 does not.
void TestSimulatedMeter::readsStayInsideTheMemory_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("ram");
    QTest::addColumn<int>("expectedSize"); // -1: refused
    QTest::newRow("page") << 32 << 0 << true << 16;
    QTest::newRow("n bytes") << 44 << 4 << true << 4;
    QTest::newRow("last RAM page") << 240 << 0 << true << 16;
    QTest::newRow("page past RAM") << 248 << 0 << true << -1;
    QTest::newRow("last EEPROM byte") << 2047 << 1 << false << 1;
    QTest::newRow("past EEPROM") << 2047 << 2 << false << -1;
    QTest::newRow("far past") << 65535 << 255 << false << -1;
}

// A refused read must be flagged and carry no data, so qMax turns the -1 marker into an expected
// size of 0.
void TestSimulatedMeter::readsStayInsideTheMemory() {
    QFETCH(int, address);
    QFETCH(int, length);
    QFETCH(bool, ram);
    QFETCH(int, expectedSize);
    SimulatedMeter m;
    m.setPowerMode(1);
    const PontisReply r = m.readMemory(quint16(address), quint8(length), ram, false);
    QCOMPARE(r.isErrorFlagged(), expectedSize < 0);
    QCOMPARE(r.data().size(), qMax(expectedSize, 0));
}

// Two bytes at 255 would run past the 256-byte RAM, and an empty write is refused too. The RAM
// comparison shows a refused write leaves nothing behind. Refused writes still count, which makes
// three writes in all.
void TestSimulatedMeter::writesLandAndOutsideWritesFail() {
    SimulatedMeter m;
    m.setPowerMode(1);
    QVERIFY(!m.writeMemory(100, QByteArray::fromHex("AABB"), false).isErrorFlagged());
    QCOMPARE(m.eeprom().mid(100, 2), QByteArray::fromHex("AABB"));
    const QByteArray before = m.ram();
    QVERIFY(m.writeMemory(255, QByteArray::fromHex("0102"), true).isErrorFlagged());
    QVERIFY(m.writeMemory(0, QByteArray(), true).isErrorFlagged());
    QCOMPARE(m.ram(), before);
    QCOMPARE(m.count(Kind::Write), 3);
}

// Each row gives the fault, whether the request is a write, and the exact flag set expected on the
// reply.
void TestSimulatedMeter::faultSchedule_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("onWrite");
    QTest::addColumn<unsigned>("flags");
    const unsigned F = PontisReply::Failed;
    // No answer: the program cannot tell whether a write was made.
    const unsigned silent =
        F | PontisReply::TimeOut | PontisReply::Silent | PontisReply::Unanswered;
    QTest::newRow("time-out") << Fault::TimeOut << false << silent;
    QTest::newRow("time-out on write") << Fault::TimeOut << true << silent;
    QTest::newRow("repeat") << Fault::Repeat << false << (F | PontisReply::Repeat);
    QTest::newRow("write fails") << Fault::WriteFail << true << F;
    QTest::newRow("reply to a write lost") << Fault::ReplyLost << true << silent;
    QTest::newRow("silent") << Fault::Silent << false << silent;
    QTest::newRow("interface lost")
        << Fault::InterfaceLost << false << (F | PontisReply::Lost | PontisReply::Down);
}

// The fault is scheduled after the wake-up, so it spoils the next two requests and the third one
// answers cleanly.
void TestSimulatedMeter::faultSchedule() {
    QFETCH(Fault, fault);
    QFETCH(bool, onWrite);
    QFETCH(unsigned, flags);
    SimulatedMeter m;
    m.setPowerMode(1);
    m.scheduleFault(fault, 2);
    auto request = [&] {
        // A write is one byte, 'x', at RAM 16, so the RAM check below can tell whether it landed.
        return onWrite ? m.writeMemory(16, "x", true) : m.readMemory(16, 0, true, false);
    };
    for (int i = 0; i < 2; ++i) {
        const PontisReply r = request();
        QCOMPARE(r.flags(), flags);
        // Only a lost reply leaves the write made.
        if (onWrite)
            QCOMPARE(m.ram().at(16) == 'x', fault == Fault::ReplyLost);
        QVERIFY(r.isErrorFlagged());
        // Every spoiled reply explains itself with a non-empty error string.
        QVERIFY(!r.errorString().isEmpty());
    }
    QVERIFY(!request().isErrorFlagged());
}

void TestSimulatedMeter::faultsUntilResetLastUntilReset() {
    SimulatedMeter m;
    m.setPowerMode(1);
    // A count of -1 keeps the fault in place until resetFaults, however many requests come.
    m.scheduleFault(Fault::InterfaceLost, -1);
    for (int i = 0; i < 50; ++i)
        QVERIFY(m.readMemory(0, 0, true, false).InterfaceLost());
    // A power-mode request is refused too while the lost interface lasts.
    QVERIFY(m.setPowerMode(1).LinkDown());
    // A repeat fault applies to reads only; a write still succeeds after reset.
    m.resetFaults();
    m.scheduleFault(Fault::Repeat, 1);
    QVERIFY(!m.writeMemory(0, "x", true).isErrorFlagged());
    QVERIFY(m.readMemory(0, 0, true, false).RepeatRequest());
}

void TestSimulatedMeter::liveValuesWalkWithinTheirRange() {
    // With the manual clock, time moves only through advance(), so the walk moves only when the
    // test asks.
    SimulatedMeter m;
    m.setManualClock(true);
    m.setPowerMode(1);
    // The value lives in two RAM bytes at 16, with a range of 400 to 2000 and a start of 450.
    m.addLiveValue({"co2",
                    {true, 16, 2, false},
                    SimulatedMeter::LiveValue::Kind::Walk,
                    400,
                    2000,
                    450,
                    30,
                    0});
    // Stored high byte first, so the start of 450 reads as 01 C2 (1 × 256 + 194).
    QCOMPARE(m.readMemory(16, 2, true, false).data(), QByteArray::fromHex("01C2"));
    QSet<QByteArray> seen;
    for (int i = 0; i < 200; ++i) {
        m.advance(500);
        const QByteArray b = m.readMemory(16, 2, true, false).data();
        // Joins the two bytes high byte first.
        const int v = (quint8(b[0]) << 8) | quint8(b[1]);
        QVERIFY2(v >= 400 && v <= 2000, qPrintable(QString::number(v)));
        seen.insert(b);
    }
    // 200 steps must show more than 10 distinct values.
    QVERIFY(seen.size() > 10); // it moves
    // The identification bytes next to it are untouched.
    QCOMPARE(m.ram().mid(44, 4), QByteArray::fromHex("00010205"));
}

// Catching up on years of one-millisecond flips must not take years: the
// single bit still ends as all the flips would leave it.
void TestSimulatedMeter::aLongPauseIsCaughtUpAtOnce() {
    // Year is counted in milliseconds, which gives 31,536,000,000, an even number. A
    // one-millisecond bit flip therefore returns the bit to where it was after Year, and leaves it
    // flipped after Year + 1.
    SimulatedMeter m;
    m.setManualClock(true);
    m.setPowerMode(1);
    m.loadProfileText("live eeprom:32:2 = walk 400 2000 450 30\n"
                      "live ram:36:2 = bits 0x0001 1\n");
    constexpr std::int64_t Year = 365LL * 24 * 3600 * 1000;
    // Before each pause the current bytes are read again, so each pause is judged on its own.
    for (const std::int64_t pause : {Year, Year + 1}) {
        const QByteArray before = m.readMemory(36, 2, true, false).data();
        m.advance(pause);
        const QByteArray after = m.readMemory(36, 2, true, false).data();
        // The mask 0x0001 lies in the low byte, which comes second because values are stored high
        // byte first.
        QCOMPARE(after[1] != before[1], pause % 2 == 1);
        const QByteArray walked = m.readMemory(32, 2, false, false).data();
        const int v = (quint8(walked[0]) << 8) | quint8(walked[1]);
        QVERIFY2(v >= 400 && v <= 2000, qPrintable(QString::number(v)));
    }
}

void TestSimulatedMeter::profileIsRead() {
    SimulatedMeter m;
    // Lines may end in LF, CR LF or a lone CR, and # starts a comment. A size may be decimal or 0x
    // hex, so 0x100 gives 256. A signed const of -5 in two bytes is stored as FF FB (65536 − 5 =
    // 65531).
    m.loadProfileText("# demo\n"
                      "ram_size = 128\r\n"
                      "eeprom_size = 0x100\r"
                      "ram[44] = 00 01 02 05\n"
                      "eeprom[0x10] = de ad\n"
                      "live ram:20:2:signed = const -5\n"
                      "clock = manual\n"
                      "max_read = 32 reject\n"
                      "fault = timeout 1\n");
    QCOMPARE(m.ram().size(), 128);
    QCOMPARE(m.eeprom().size(), 256);
    QCOMPARE(m.eeprom().mid(16, 2), QByteArray::fromHex("DEAD"));
    QCOMPARE(m.ram().mid(20, 2), QByteArray::fromHex("FFFB"));
    m.setPowerMode(1); // eaten by the scheduled time-out
    // The scheduled time-out spoiled the first wake-up, so the meter is still asleep and needs a
    // second one.
    QVERIFY(!m.awake());
    m.setPowerMode(1);
    QVERIFY(m.awake());
    QCOMPARE(m.readMemory(0, 32, false, false).data().size(), 32);
    // With "reject", a read longer than the max_read of 32 gets the meter's refusal.
    QCOMPARE(m.readMemory(0, 33, false, false).errorString(), "Meter rejected the request");
    m.loadProfileText("max_read = 16");
    // Without "reject", an over-long read is refused as out of range instead. A page read still
    // gives its 16 bytes.
    QCOMPARE(m.readMemory(0, 17, false, false).errorString(), "Address out of range");
    QCOMPARE(m.readMemory(0, 0, false, false).data().size(), 16);
}

void TestSimulatedMeter::badProfileNamesTheLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no equals") << "ram_size 10"
                               << "line 1";
    QTest::newRow("size zero") << "\nram_size = 0"
                               << "line 2";
    QTest::newRow("huge size") << "eeprom_size = 70000"
                               << "line 1";
    QTest::newRow("poke outside") << "ram_size = 16\nram[15] = 01 02"
                                  << "line 2";
    QTest::newRow("bad hex") << "ram[0] = 0G"
                             << "line 1";
    QTest::newRow("unknown key") << "colour = red"
                                 << "line 1";
    QTest::newRow("unknown fault") << "fault = fire 2"
                                   << "line 1";
    QTest::newRow("unknown name") << "live CO2Value = const 5"
                                  << "CO2Value";
    QTest::newRow("bad live size") << "live ram:0:9 = const 5"
                                   << "line 1";
    QTest::newRow("bad live kind") << "live ram:0:1 = jump 5"
                                   << "line 1";
    QTest::newRow("a read limit past the length byte") << "max_read = 256"
                                                       << "line 1: a read limit is 1 to 255";
    QTest::newRow("a read limit answered neither way") << "max_read = 16 ignore"
                                                       << "line 1: a read limit is";
    QTest::newRow("pace with a word too many") << "\npace = 9600 8N1 fast"
                                               << "line 2: a pace is";
    QTest::newRow("bits mask above the low 32 bits")
        << "live ram:0:4 = bits 4294967296 500"
        << "line 1: the bits mask 4294967296 of \"ram:0:4\" has none of the low 32 bits";
}

// The load must throw. If it accepts the text, the test fails, and if it throws, the description
// must hold the row's message.
void TestSimulatedMeter::badProfileNamesTheLine() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    SimulatedMeter m;
    try {
        m.loadProfileText(text, "p");
        QFAIL("accepted");
    } catch (const Error& e) {
        QVERIFY2(e.description().contains(message), qPrintable(e.description()));
    }
}

void TestSimulatedMeter::shippedProfileNamesValuesThroughTheDefinitions() {
    // ORVO_PROGRAM_DIR names the folder that holds the shipped demo profile and its Definitions
    // folder.
    const QString program = qEnvironmentVariable("ORVO_PROGRAM_DIR");
    SimulatedMeter m;
    loadProfileWithDefinitions(m, program + "/zentor-demo.profile", program + "/Definitions");
    QCOMPARE(m.ram().mid(44, 4), QByteArray::fromHex("00010205"));
    std::map<QString, SimulatedMeter::Location> live;
    for (const auto& v : m.liveValues())
        live[v.name] = v.where;
    // The size is checked before the lookups below, because std::map's operator[] adds an entry
    // for any name it does not find.
    QCOMPARE(live.size(), size_t(3));
    QCOMPARE(live["CO2Value"].address, 0x10);
    QCOMPARE(live["CO2Value"].size, 2);
    QVERIFY(live["TemperatureValue"].isSigned);
    // A name the memory map does not hold is refused with its line.
    SimulatedMeter other;
    // The resolver answers std::nullopt for every name, so no live name can be placed and the load
    // throws.
    QVERIFY_THROWS_EXCEPTION(Error,
                             other.loadProfileText("live NoSuchValue = const 1", "p",
                                                   [](const QString&) { return std::nullopt; }));
}

void TestSimulatedMeter::linkOpensTheConfiguredTransport() {
    // The folder overrides are process-wide, so each link test sets its own and clears them before
    // it ends.
    QTemporaryDir program, data;
    platform::setDataFolderOverride(data.path());
    platform::setProgramFolderOverride(program.path());
    QVERIFY(test::writeFile(program.filePath("pontis.ini"),
                            "transport = simulator\nprofile = demo.profile\n"));
    // The profile is named relative to the program folder that holds pontis.ini.
    QVERIFY(test::writeFile(program.filePath("demo.profile"), "ram[0] = 5A\n"));
    PontisLink link(makeTransport);
    // The link opens its transport at the first request, so this wake-up is also the transport
    // opening.
    QVERIFY(!link.SetPowerMode(1).isErrorFlagged());
    QCOMPARE(link.ReadMemory(QByteArray::fromHex("0000"), 1, true, false).data(),
             QByteArray::fromHex("5A"));
    // An address that is not two bytes is refused before it reaches the meter.
    QVERIFY(link.ReadMemory(QByteArray::fromHex("00"), 1, true, false).isErrorFlagged());
    // Clears the overrides set above so later tests see the normal folders.
    platform::setProgramFolderOverride({});
    platform::setDataFolderOverride({});
}

void TestSimulatedMeter::linkWithoutTransportSaysWhy() {
    QTemporaryDir program, data;
    platform::setDataFolderOverride(data.path());
    platform::setProgramFolderOverride(program.path());
    // An unknown transport name does not stop the link being built; the failure shows at the first
    // request.
    QVERIFY(test::writeFile(program.filePath("pontis.ini"), "transport = pigeon\n"));
    PontisLink link(makeTransport);
    const PontisReply r = link.SetPowerMode(1);
    QVERIFY(r.InterfaceLost() && r.LinkDown());
    QVERIFY(r.DebugString().contains("pigeon"));
    QVERIFY(r.errorString().contains("pigeon")); // the user sees why
    // The data folder's file wins over the program folder's.
    QVERIFY(QDir(data.path()).mkpath("ORVO"));
    QVERIFY(test::writeFile(data.filePath("ORVO/pontis.ini"), "transport = simulator\n"));
    // A new link looks for settings again and now finds the data folder's file.
    PontisLink second(makeTransport);
    QVERIFY(!second.SetPowerMode(1).isErrorFlagged());
    platform::setProgramFolderOverride({});
    platform::setDataFolderOverride({});
}

// Installed: /etc/orvo/pontis.ini names the shipped profile by its name,
// which is the program folder's; the user's own pontis.ini wins over it.
void TestSimulatedMeter::installedLinkReadsTheSettingsFolder() {
    QTemporaryDir root;
    // Lays out an installed tree under one temporary root: program, system settings and user
    // settings folders.
    const QString program = root.filePath("usr/lib/orvo"), etc = root.filePath("etc/orvo");
    const QString user = root.filePath("home/.config/orvo");
    platform::setDataFolderOverride(root.filePath("home/.local/share"));
    platform::setUserSettingsFolderOverride(user);
    platform::setProgramFolderOverride(program);
    // Climbing three folders from usr/lib/orvo reaches the root, so the settings folder resolves
    // to etc/orvo.
    QVERIFY(test::writeFile(program + "/installed.ini", "settings = ../../../etc/orvo\n"));
    QVERIFY(test::writeFile(program + "/demo.profile", "ram[0] = 5A\n"));
    QVERIFY(
        test::writeFile(etc + "/pontis.ini", "transport = simulator\nprofile = demo.profile\n"));
    PontisLink installed(makeTransport);
    QVERIFY(!installed.SetPowerMode(1).isErrorFlagged());
    QCOMPARE(installed.ReadMemory(QByteArray::fromHex("0000"), 1, true, false).data(),
             QByteArray::fromHex("5A"));
    // The open note names the file that was actually read.
    QCOMPARE(installed.takeOpenNote(), "Link settings read from " + etc + "/pontis.ini");
    QVERIFY(test::writeFile(user + "/pontis.ini", "transport = pigeon\n"));
    PontisLink users(makeTransport);
    const PontisReply refused = users.SetPowerMode(1);
    QVERIFY(refused.isErrorFlagged());
    // The user's file wins over etc, and its error names that file and the line that failed.
    QVERIFY2(refused.errorString().startsWith(user + "/pontis.ini line 1: unknown transport"),
             qPrintable(refused.errorString()));
    platform::setProgramFolderOverride({});
    platform::setUserSettingsFolderOverride({});
    platform::setDataFolderOverride({});
}

// No pontis.ini anywhere: the simulated meter, and a note for the log that
// says so; a real transport is never called simulated.
void TestSimulatedMeter::linkWithoutSettingsSaysItSimulates() {
    QTemporaryDir program, data;
    platform::setDataFolderOverride(data.path());
    platform::setProgramFolderOverride(program.path());
    PontisLink link(makeTransport);
    // Before the first request nothing is open, so the link does not yet call itself simulated.
    QVERIFY(!link.simulated());
    QVERIFY(!link.SetPowerMode(1).isErrorFlagged());
    QVERIFY(link.simulated());
    const QString note = link.takeOpenNote();
    QVERIFY2(note.startsWith("No pontis.ini in ") && note.endsWith(": the simulated meter is used"),
             qPrintable(note));
    // takeOpenNote hands the note over and clears it, so a second call returns nothing.
    QVERIFY(link.takeOpenNote().isEmpty()); // said once
    QVERIFY(test::writeFile(program.filePath("pontis.ini"), "transport = simulator\n"));
    PontisLink configured(makeTransport);
    QVERIFY(!configured.SetPowerMode(1).isErrorFlagged());
    // A pontis.ini that picks the simulator also makes the link report itself simulated.
    QVERIFY(configured.simulated());
    // The log is told which file was read.
    QCOMPARE(configured.takeOpenNote(),
             "Link settings read from " + program.filePath("pontis.ini"));
    platform::setProgramFolderOverride({});
    platform::setDataFolderOverride({});
}

QTEST_GUILESS_MAIN(TestSimulatedMeter)
#include "test_simulated_meter.moc"

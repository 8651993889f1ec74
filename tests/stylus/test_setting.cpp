// Stylus, the setting plug-in, as a person uses it on the Settings tab: it
// is created by the real handler from a plug-in list, reads and writes
// through the real router, and the simulated demo meter answers.
#include "meter_bench.h"
#include "pontis/set_file/set_file_parser.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "tessel/tessel_fakes.h"

#include <QAccessible>
#include <QTest>

using namespace orvo;
using test::Listed;
using test::MeterBench;

namespace {

const QList<Listed> Settings = {{"Calibration target", "CalibrationTarget"},
                                {"Alarm level", "AlarmLevel"},
                                {"ABC", "EnabledBits::ABCEnabled"},
                                {"Alarm", "EnabledBits::AlarmEnabled"},
                                {"Temperature", "Temperature"},
                                {"Status", "Status"}};
enum { Target, Alarm, AbcBit, AlarmBit, Temperature, Status };

int queuedWrites(const SimulatedMeter& meter) {
    return meter.count(SimulatedMeter::Request::Kind::Write);
}

} // namespace

class TestSetting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void aWrittenValueIsHeldAndReadBack();
    void inputBecomesBytesOrARefusal_data();
    void inputBecomesBytesOrARefusal();
    void aBitBoxFlipsOnlyItsBit();
    void bitsOfOneWordChangeAndUndoApart_data();
    void bitsOfOneWordChangeAndUndoApart();
    void aBitWaitsForTheOtherBitsWrite();
    void aValueWaitsForTheSameBytesWrite();
    void aWaitingBitIsWrittenAfterTheOtherWriteFails_data();
    void aWaitingBitIsWrittenAfterTheOtherWriteFails();
    void aWaitingChangeGoesWithTheOtherSetting();
    void aValueTwoPluginsShareIsShownByBoth();
    void aClampedValueIsShownWithAWarning();
    void aFailingWriteIsGivenUpWithItsReason();
    void aWriteWithoutAnswerIsReadBack();
    void undoWritesTheOldValueBack();
    void escapeGivesUpTheEdit();
    void aValueBeingTypedOutlastsReads_data();
    void aValueBeingTypedOutlastsReads();
    void nothingIsWrittenWithoutAMeterImage();
    void savedSettingsCarryIntoAnotherMeter();
    void linesFollowAnUpload();
    void anUnusableRowStaysWithItsReason_data();
    void anUnusableRowStaysWithItsReason();
};

void TestSetting::aWrittenValueIsHeldAndReadBack() {
    MeterBench b;
    b.connect(Settings);
    QCOMPARE(b.handler.pluginCount(), Settings.size());
    b.cycles(2); // read, then shown
    QCOMPARE(b.shown(Target), "400 ppm");
    QCOMPARE(b.field(Target)->text(), "400");

    b.enter(Target, "500");
    // Queued, not written from the key press.
    QCOMPARE(b.eeprom(0x20, 2).toHex(), "0190");
    QCOMPARE(b.field(Target)->text(), "Writing…");
    QVERIFY(b.field(Target)->isReadOnly());
    QVERIFY(!b.button(Target, "cmdWrite")->isEnabled());

    QVERIFY(!b.cycle().isErrorFlagged());
    QCOMPARE(b.eeprom(0x20, 2).toHex(), "01f4");
    QVERIFY(!b.field(Target)->isReadOnly());
    QCOMPARE(b.main.log, QStringList{"Stylus: CalibrationTarget EEPROM 0x0020: 01 90 -> 01 F4 "
                                     "(400 ppm -> 500 ppm)"});
    // The read-back: read in the next cycle, shown at the start of the one after.
    b.cycles(2);
    QCOMPARE(b.shown(Target), "500 ppm");
    QCOMPARE(b.field(Target)->text(), "500");
    QCOMPARE(b.message(Target), "Meter holds 500 ppm");
    QCOMPARE(b.router.queuedWriteCount(), 0);
}

void TestSetting::inputBecomesBytesOrARefusal_data() {
    QTest::addColumn<int>("plugin");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("address"); // negative: RAM
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("ppm") << int(Target) << "1999" << 0x20 << "07cf"
                         << "Writing…";
    QTest::newRow("past the row's maximum") << int(Target) << "2001" << 0x20 << "0190"
                                            << "Out of range: 300 to 2000 ppm";
    // The alarm level's limits are the meter's: refused before the write,
    // never clamped after it.
    QTest::newRow("the meter's maximum") << int(Alarm) << "5000" << 0x26 << "1388"
                                         << "Writing…";
    QTest::newRow("past the meter's maximum") << int(Alarm) << "5001" << 0x26 << "03e8"
                                              << "Out of range: 400 to 5000 ppm";
    QTest::newRow("below the meter's minimum") << int(Alarm) << "399" << 0x26 << "03e8"
                                               << "Out of range: 400 to 5000 ppm";
    QTest::newRow("past the size") << int(Alarm) << "65536" << 0x26 << "03e8"
                                   << "Out of range: 400 to 5000 ppm";
    QTest::newRow("negative unsigned") << int(Alarm) << "-5" << 0x26 << "03e8"
                                       << "Out of range: 400 to 5000 ppm";
    QTest::newRow("not a number") << int(Alarm) << "lots" << 0x26 << "03e8"
                                  << "\"lots\" is not a number (decimal separator \".\")";
    QTest::newRow("other separator") << int(Temperature) << "21,5" << -0x14 << "-"
                                     << "\"21,5\" is not a number (decimal separator \".\")";
    QTest::newRow("signed scaled") << int(Temperature) << "-2.5" << -0x14 << "ff06"
                                   << "Writing…";
    QTest::newRow("not exact") << int(Temperature) << "22.613" << -0x14 << "-"
                               << "Not exact: will write 22.61 degC";
    QTest::newRow("hex") << int(Status) << "00 17" << -0x12 << "0017"
                         << "Writing…";
    QTest::newRow("hex too long") << int(Status) << "000700" << -0x12 << "-"
                                  << "Not 4 hexadecimal digits: \"000700\"";
}

// Each input: the bytes the meter holds after one cycle, and what the
// plug-in says ("-": the live value's bytes are not compared).
void TestSetting::inputBecomesBytesOrARefusal() {
    QFETCH(int, plugin);
    QFETCH(QString, typed);
    QFETCH(int, address);
    QFETCH(QString, bytes);
    QFETCH(QString, message);
    MeterBench b;
    b.connect(Settings);
    b.cycles(3); // the live values are read every other cycle
    const int writesBefore = queuedWrites(*b.meter);
    b.enter(plugin, typed);
    QCOMPARE(b.message(plugin), message);
    const bool refused = message != "Writing…";
    QCOMPARE(b.router.queuedWriteCount(), refused ? 0 : 1);
    // One cycle without advancing the live values: what the write left.
    b.router.UpdateMemoryEvent(false);
    QCOMPARE(queuedWrites(*b.meter) - writesBefore, refused ? 0 : 1);
    if (bytes != "-") {
        const QByteArray& memory = address < 0 ? b.meter->ram() : b.meter->eeprom();
        QCOMPARE(memory.mid(std::abs(address), 2).toHex(), bytes.toLatin1());
    }
}

void TestSetting::aBitBoxFlipsOnlyItsBit() {
    MeterBench b;
    b.meter->poke(false, 0x28, QByteArray::fromHex("F0F3"));
    b.connect(Settings);
    b.cycles(2);
    QCOMPARE(b.shown(AbcBit), "ABC enabled");
    QVERIFY(b.box(AbcBit)->isChecked());
    QVERIFY(b.box(AbcBit)->isVisible());
    QVERIFY(!b.field(AbcBit)->isVisible());
    // The status word's ABC bit follows the configuration.
    QVERIFY(b.meter->ram().at(0x13) & 0x10);

    b.box(AbcBit)->click();
    b.cycle();
    QCOMPARE(b.eeprom(0x28, 2).toHex(), "f0f2");
    QVERIFY(!(b.meter->ram().at(0x13) & 0x10));
    b.cycles(2);
    QCOMPARE(b.shown(AbcBit), "ABC disabled");
    QVERIFY(!b.box(AbcBit)->isChecked());
    QCOMPARE(b.shown(AlarmBit), "Alarm enabled");
    QCOMPARE(b.main.log.value(0), "Stylus: EnabledBits::ABCEnabled EEPROM 0x0028: F0 F3 -> F0 F2 "
                                  "(ABC enabled -> ABC disabled)");
    // An assistive tool toggles the box rather than clicking it.
    QAccessible::queryAccessibleInterface(b.box(AbcBit))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    b.cycles(3);
    QCOMPARE(b.eeprom(0x28, 2).toHex(), "f0f3");
    QVERIFY(b.box(AbcBit)->isChecked());
    QCOMPARE(b.main.log.size(), 2);
}

void TestSetting::bitsOfOneWordChangeAndUndoApart_data() {
    QTest::addColumn<QStringList>("clicks"); // each followed by the cycles of a write
    QTest::addColumn<QString>("word");       // the configuration word the meter holds
    QTest::addColumn<QString>("abcLine");
    QTest::addColumn<QString>("alarmLine");
    QTest::addColumn<QString>("lastLog");
    const QString abcOn = "Meter holds ABC enabled", abcOff = "Meter holds ABC disabled";
    const QString alarmOn = "Meter holds Alarm enabled", alarmOff = "Meter holds Alarm disabled";
    const QString undoAbc = "EnabledBits::ABCEnabled EEPROM 0x0028: 00 00 -> 00 01 "
                            "(ABC disabled -> ABC enabled)";
    const QString undoAlarm = "EnabledBits::AlarmEnabled EEPROM 0x0028: 00 00 -> 00 02 "
                              "(Alarm disabled -> Alarm enabled)";
    // The last undo sets its bit in the word the other undo left.
    const QString alarmLast = "EnabledBits::AlarmEnabled EEPROM 0x0028: 00 01 -> 00 03 "
                              "(Alarm disabled -> Alarm enabled)";
    const QString abcLast = "EnabledBits::ABCEnabled EEPROM 0x0028: 00 02 -> 00 03 "
                            "(ABC disabled -> ABC enabled)";
    for (const QStringList& changes : {QStringList{"ABC", "Alarm"}, QStringList{"Alarm", "ABC"}}) {
        for (const QStringList& undos :
             {QStringList{"undo ABC", "undo Alarm"}, QStringList{"undo Alarm", "undo ABC"}}) {
            const QStringList clicks = changes + undos;
            QTest::newRow(qPrintable(clicks.join(", ")))
                << clicks << "0003" << abcOn << alarmOn
                << (undos.last() == "undo Alarm" ? alarmLast : abcLast);
        }
    }
    QTest::newRow("ABC, Alarm, undo ABC")
        << QStringList{"ABC", "Alarm", "undo ABC"} << "0001" << abcOn << alarmOff << undoAbc;
    QTest::newRow("Alarm, ABC, undo Alarm")
        << QStringList{"Alarm", "ABC", "undo Alarm"} << "0002" << abcOff << alarmOn << undoAlarm;
}

// Two boxes of one configuration word: each click and each undo changes its
// own bit of the word as the meter holds it, and both boxes and their lines
// show the word the meter then holds.
void TestSetting::bitsOfOneWordChangeAndUndoApart() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, word);
    QFETCH(QString, abcLine);
    QFETCH(QString, alarmLine);
    QFETCH(QString, lastLog);
    MeterBench b;
    b.connect(Settings);
    b.cycles(2);
    QCOMPARE(b.eeprom(0x28, 2).toHex(), "0003");
    for (const QString& click : clicks) {
        const int plugin = click.endsWith("ABC") ? AbcBit : AlarmBit;
        if (click.startsWith("undo"))
            b.button(plugin, "cmdUndo")->click();
        else
            b.box(plugin)->click();
        QCOMPARE(b.router.queuedWriteCount(), 1);
        b.cycles(3); // written, read back, shown
    }
    QCOMPARE(b.eeprom(0x28, 2).toHex(), word.toLatin1());
    const bool abc = word.toInt(nullptr, 16) & 1, alarm = word.toInt(nullptr, 16) & 2;
    QCOMPARE(b.box(AbcBit)->isChecked(), abc);
    QCOMPARE(b.box(AlarmBit)->isChecked(), alarm);
    QCOMPARE(b.shown(AbcBit), abc ? "ABC enabled" : "ABC disabled");
    QCOMPARE(b.shown(AlarmBit), alarm ? "Alarm enabled" : "Alarm disabled");
    QCOMPARE(b.message(AbcBit), abcLine);
    QCOMPARE(b.message(AlarmBit), alarmLine);
    // The status word's ABC bit follows the configuration.
    QCOMPARE(bool(b.meter->ram().at(0x13) & 0x10), abc);
    QCOMPARE(b.main.log.size(), clicks.size());
    QCOMPARE(b.main.log.last(), "Stylus: " + lastLog);
}

// A second bit clicked before the first one's write is read back cannot
// start from the word the meter held: that would write the first bit back.
// The click counts: it waits, then changes its bit in the word as read back.
void TestSetting::aBitWaitsForTheOtherBitsWrite() {
    MeterBench b;
    b.connect(Settings);
    b.cycles(2);
    b.box(AbcBit)->click();
    b.box(AlarmBit)->click();
    QCOMPARE(b.message(AlarmBit), "Waiting: ABC is being written to the same memory");
    QVERIFY(!b.box(AlarmBit)->isChecked());
    QVERIFY(!b.box(AlarmBit)->isEnabled());
    QCOMPARE(b.router.queuedWriteCount(), 1);
    b.cycle(); // ABC written
    QCOMPARE(b.eeprom(0x28, 2).toHex(), "0002");
    b.cycle(); // ABC's read-back read
    QCOMPARE(b.message(AlarmBit), "Waiting: ABC is being written to the same memory");
    QVERIFY(!b.box(AlarmBit)->isChecked());
    b.cycle(); // ABC read back: the alarm bit goes out from that word
    QCOMPARE(b.eeprom(0x28, 2).toHex(), "0000");
    b.cycles(2);
    QVERIFY(!b.box(AbcBit)->isChecked());
    QVERIFY(!b.box(AlarmBit)->isChecked());
    QVERIFY(b.box(AlarmBit)->isEnabled());
    QCOMPARE(b.message(AbcBit), "Meter holds ABC disabled");
    QCOMPARE(b.message(AlarmBit), "Meter holds Alarm disabled");
    QCOMPARE(b.main.log.value(1), "Stylus: EnabledBits::AlarmEnabled EEPROM 0x0028: 00 02 -> 00 00 "
                                  "(Alarm enabled -> Alarm disabled)");
    QCOMPARE(b.router.queuedWriteCount(), 0);
}

// A value typed while another setting writes the same bytes waits too: it
// goes out after, and its undo brings back what the other one wrote.
void TestSetting::aValueWaitsForTheSameBytesWrite() {
    MeterBench b;
    b.connect({{"Alarm level", "AlarmLevel"}, {"Alarm level too", "AlarmLevel"}});
    b.cycles(2);
    b.enter(0, "1200");
    b.enter(1, "1300");
    QCOMPARE(b.message(1), "Waiting: Alarm level is being written to the same memory");
    QCOMPARE(b.field(1)->text(), "1300");
    QVERIFY(b.field(1)->isReadOnly());
    b.cycles(5);
    QCOMPARE(b.eeprom(0x26, 2).toHex(), "0514");
    QCOMPARE(b.message(1), "Meter holds 1300 ppm");
    QCOMPARE(b.main.log.value(1), "Stylus: AlarmLevel EEPROM 0x0026: 04 B0 -> 05 14 "
                                  "(1200 ppm -> 1300 ppm)");
    b.button(1, "cmdUndo")->click();
    b.cycles(3);
    QCOMPARE(b.eeprom(0x26, 2).toHex(), "04b0");
}

void TestSetting::aWaitingBitIsWrittenAfterTheOtherWriteFails_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("word"); // what the meter holds at the end
    QTest::addColumn<QString>("abcLine");
    // Refused: ABC's bit was never written, so the word is as last read.
    QTest::newRow("failed") << int(SimulatedMeter::Fault::WriteFail) << "0001"
                            << "Write failed: ";
    // Made, its answer lost: the read-back tells the word ABC left.
    QTest::newRow("outcome unknown") << int(SimulatedMeter::Fault::ReplyLost) << "0000"
                                     << "Meter holds ABC disabled";
}

// The other write given up does not lose the waiting click: the bit goes out
// once the word is known again, right away when nothing was written, after
// the read-back when the write may have been made.
void TestSetting::aWaitingBitIsWrittenAfterTheOtherWriteFails() {
    QFETCH(int, fault);
    QFETCH(QString, word);
    QFETCH(QString, abcLine);
    MeterBench b;
    b.connect(Settings);
    b.cycles(2);
    b.meter->scheduleFault(SimulatedMeter::Fault(fault), 4); // both cycles' attempts
    b.box(AbcBit)->click();
    b.box(AlarmBit)->click();
    const int writes = queuedWrites(*b.meter);
    b.cycles(2); // two failing cycles give ABC's write up
    QVERIFY(b.message(AbcBit).startsWith("Write failed: "));
    QVERIFY(!b.box(AlarmBit)->isChecked());
    b.cycles(5);
    QCOMPARE(queuedWrites(*b.meter) - writes, 4 + 1); // ABC's attempts, then Alarm's
    QCOMPARE(b.eeprom(0x28, 2).toHex(), word.toLatin1());
    QVERIFY2(b.message(AbcBit).startsWith(abcLine), qPrintable(b.message(AbcBit)));
    QCOMPARE(b.message(AlarmBit), "Meter holds Alarm disabled");
    QVERIFY(!b.box(AlarmBit)->isChecked());
    QVERIFY(b.box(AlarmBit)->isEnabled());
    QCOMPARE(b.box(AbcBit)->isChecked(), word == "0001");
    QCOMPARE(b.router.queuedWriteCount(), 0);
}

// The other setting ends before its write is read back: nothing tells the
// word it left, so the waiting change is not made.
void TestSetting::aWaitingChangeGoesWithTheOtherSetting() {
    MeterBench b;
    b.connect(Settings);
    b.cycles(2);
    b.box(AbcBit)->click();
    b.box(AlarmBit)->click();
    b.cycle(); // ABC written, not read back
    platform::invoke(b.handler.plugins().value(AbcBit), "KillMe");
    QCOMPARE(b.message(AlarmBit), "Not written: ABC was closed before its write was read back");
    QVERIFY(b.box(AlarmBit)->isChecked());
    b.cycles(3);
    QCOMPARE(b.eeprom(0x28, 2).toHex(), "0002");
    QCOMPARE(b.router.queuedWriteCount(), 0);
}

// Two plug-ins on one variable: a write through either is shown by both,
// though neither reads it again of its own accord.
void TestSetting::aValueTwoPluginsShareIsShownByBoth() {
    MeterBench b;
    b.connect({{"Alarm level", "AlarmLevel"}, {"Alarm level too", "AlarmLevel"}});
    b.cycles(2);
    QCOMPARE(b.shown(1), "1000 ppm");
    b.enter(0, "1200");
    b.cycles(3);
    QCOMPARE(b.eeprom(0x26, 2).toHex(), "04b0");
    for (int plugin : {0, 1}) {
        QCOMPARE(b.shown(plugin), "1200 ppm");
        QCOMPARE(b.field(plugin)->text(), "1200");
    }
    b.button(0, "cmdUndo")->click();
    b.cycles(3);
    QCOMPARE(b.shown(1), "1000 ppm");
}

// A meter stricter than its definition: what it kept is shown and logged.
void TestSetting::aClampedValueIsShownWithAWarning() {
    MeterBench b;
    b.connect(Settings);
    b.cycles(2);
    b.meter->limitByte(false, 0x26, 0x03);
    b.enter(Alarm, "1500");
    b.cycles(3);
    QCOMPARE(b.eeprom(0x26, 2).toHex(), "03dc");
    QCOMPARE(b.shown(Alarm), "988 ppm");
    QCOMPARE(b.message(Alarm), "meter kept 988 ppm");
    QCOMPARE(b.main.log.value(1), "Stylus: AlarmLevel EEPROM 0x0026 read back 03 DC (988 ppm), "
                                  "not 05 DC (1500 ppm)");
}

void TestSetting::aFailingWriteIsGivenUpWithItsReason() {
    MeterBench b;
    b.connect(Settings);
    b.cycles(2);
    b.meter->scheduleFault(SimulatedMeter::Fault::WriteFail, -1);
    b.enter(Target, "500");
    const int before = queuedWrites(*b.meter);
    for (int i = 0; i < 2; ++i)
        QVERIFY(b.cycle().isErrorFlagged());
    QCOMPARE(b.message(Target), "Write failed: Write to meter failed");
    QCOMPARE(b.field(Target)->text(), "400");
    QVERIFY(!b.field(Target)->isReadOnly());
    QCOMPARE(b.shown(Target), "400 ppm");
    QCOMPARE(b.main.log.value(0), "Stylus: CalibrationTarget EEPROM 0x0020: writing 01 F4 "
                                  "(500 ppm) failed: Write to meter failed");
    // Two attempts in each of two cycles, then never again.
    QCOMPARE(queuedWrites(*b.meter) - before, 4);
    QVERIFY(!b.cycle().isErrorFlagged());
    b.cycles(3);
    QCOMPARE(queuedWrites(*b.meter) - before, 4);
    QCOMPARE(b.eeprom(0x20, 2).toHex(), "0190");
}

// The meter made the write but every answer was lost: the field must not
// go back to the old value it no longer holds.
void TestSetting::aWriteWithoutAnswerIsReadBack() {
    MeterBench b;
    b.connect(Settings);
    b.cycles(2);
    b.meter->scheduleFault(SimulatedMeter::Fault::ReplyLost, 4);
    b.enter(Target, "500");
    for (int i = 0; i < 2; ++i)
        QVERIFY(b.cycle().isErrorFlagged());
    QVERIFY2(b.message(Target).startsWith("Write failed: Outcome unknown: "),
             qPrintable(b.message(Target)));
    b.cycles(2);
    QCOMPARE(b.eeprom(0x20, 2).toHex(), "01f4");
    QCOMPARE(b.message(Target), "Meter holds 500 ppm");
    QCOMPARE(b.field(Target)->text(), "500");
    QCOMPARE(b.shown(Target), "500 ppm");
}

void TestSetting::undoWritesTheOldValueBack() {
    MeterBench b;
    b.connect(Settings);
    b.cycles(2);
    QVERIFY(!b.button(Target, "cmdUndo")->isEnabled());
    b.enter(Target, "500");
    b.cycles(3);
    QVERIFY(b.button(Target, "cmdUndo")->isEnabled());
    b.button(Target, "cmdUndo")->click();
    b.cycles(3);
    QCOMPARE(b.eeprom(0x20, 2).toHex(), "0190");
    QCOMPARE(b.shown(Target), "400 ppm");
    QCOMPARE(b.main.log.value(1), "Stylus: CalibrationTarget EEPROM 0x0020: 01 F4 -> 01 90 "
                                  "(500 ppm -> 400 ppm)");
}

void TestSetting::escapeGivesUpTheEdit() {
    MeterBench b;
    b.connect(Settings);
    b.cycles(2);
    QTest::keyClicks(b.field(Target), "9");
    QTest::keyClick(b.field(Target), Qt::Key_Escape);
    QCOMPARE(b.field(Target)->text(), "400");
    b.cycles(2);
    QCOMPARE(b.router.queuedWriteCount(), 0);
    QCOMPARE(b.eeprom(0x20, 2).toHex(), "0190");
}

void TestSetting::aValueBeingTypedOutlastsReads_data() {
    QTest::addColumn<int>("plugin");
    QTest::addColumn<bool>("upload"); // a set file with the alarm level, on the same page
    QTest::newRow("read by its period") << int(Temperature) << false;
    QTest::newRow("read back after an upload") << int(Target) << true;
}

// The field's page is read while a person types in it: the typed text
// stays, and nothing is written until Enter.
void TestSetting::aValueBeingTypedOutlastsReads() {
    QFETCH(int, plugin);
    QFETCH(bool, upload);
    MeterBench b;
    b.connect(Settings);
    b.router.RegisterRead(0, false, nullptr, 0); // the type identification
    b.cycles(3);
    b.field(plugin)->selectAll();
    QTest::keyClicks(b.field(plugin), "21");
    if (upload) {
        SetFileImage image{QByteArray(0x30, '\0'), QByteArray(0x30, '\0')};
        image.data.replace(12, 4, QByteArray::fromHex("00010205"));
        image.data.replace(0x26, 2, QByteArray::fromHex("04B0"));
        image.mask.replace(0x26, 2, QByteArray(2, '\xFF'));
        const QString file = b.data.filePath("alarm.set");
        QVERIFY(writeSetFile(file, setFileText(image)));
        QVERIFY(b.setFile.OpenFile(file));
        QCOMPARE(b.eeprom(0x26, 2).toHex(), "04b0");
    }
    b.cycles(4);
    QCOMPARE(b.field(plugin)->text(), "21");
    QCOMPARE(b.router.queuedWriteCount(), 0);
}

// A router that was never connected, or a variable the image cannot hold:
// the plug-in says so and nothing is queued.
void TestSetting::nothingIsWrittenWithoutAMeterImage() {
    {
        MeterBench b;
        b.connect(Settings, false);
        b.cycles(2);
        b.enter(Target, "500");
        QCOMPARE(b.message(Target), "Not read from the meter yet: nothing written");
        QCOMPARE(b.router.queuedWriteCount(), 0);
    }
    {
        MeterBench b;
        b.connect(Settings);
        b.cycle(); // read, but not yet shown: the plug-in has no bytes of its own
        b.box(AbcBit)->click();
        QCOMPARE(b.message(AbcBit), "Not read from the meter yet: nothing written");
        QCOMPARE(b.router.queuedWriteCount(), 0);
    }
    MeterBench b;
    b.connect(Settings);
    b.cycles(2);
    b.router.setMemSize(256, 32); // the EEPROM image ends before 0x26
    b.enter(Alarm, "500");
    QCOMPARE(b.message(Alarm), "The value lies outside the meter's memory: nothing written");
    QCOMPARE(b.router.queuedWriteCount(), 0);
}

void TestSetting::savedSettingsCarryIntoAnotherMeter() {
    const QString file = QDir::temp().filePath("stylus-settings.set");
    {
        MeterBench a;
        a.connect(Settings);
        // Exactly the EEPROM values on the list are marked for saving.
        QList<qint32> marked;
        for (const auto& v : a.setFile.savedVariables())
            marked << v.address;
        QCOMPARE(marked, (QList<qint32>{0x20, 0x26, 0x28}));
        a.cycles(2);
        a.enter(Target, "500");
        a.cycles(3);
        a.box(AlarmBit)->click();
        a.cycles(3);
        a.router.RegisterRead(0, false, nullptr, 0); // the type identification
        a.cycle();
        a.setFile.SaveToFile(file);
    }
    const SetFileContent content = SetFileParser::parse(test::readFile(file));
    QVERIFY(content.data && content.mask);
    QCOMPARE(content.data->mid(0x20, 2).toHex(), "01f4");
    QCOMPARE(content.data->mid(0x28, 2).toHex(), "0001");
    for (int address = 0x10; address < 0x40; ++address)
        QVERIFY2(bool(content.mask->at(address)) ==
                     (address == 0x20 || address == 0x21 || (address >= 0x26 && address < 0x2A)),
                 qPrintable(QString::number(address, 16)));

    MeterBench b(QByteArray::fromHex("00AABBCC"));
    b.connect(Settings);
    b.router.RegisterRead(0, false, nullptr, 0);
    b.cycles(2);
    QVERIFY(b.setFile.OpenFile(file));
    QCOMPARE(b.eeprom(0x20, 2).toHex(), "01f4");
    QCOMPARE(b.eeprom(0x28, 2).toHex(), "0001");
    QCOMPARE(b.eeprom(0x22, 2).toHex(), "0002"); // not marked, not written
    QFile::remove(file);
}

// An upload changes what the meter holds behind the settings' backs: every
// line that said what the meter held says it of the new value.
void TestSetting::linesFollowAnUpload() {
    MeterBench b;
    b.connect(Settings);
    b.router.RegisterRead(0, false, nullptr, 0); // the type identification
    b.cycles(2);
    b.enter(Target, "500");
    b.cycles(3);
    b.enter(Alarm, "1200");
    b.cycles(3);
    b.box(AbcBit)->click();
    b.cycles(3);
    QCOMPARE(b.message(Target), "Meter holds 500 ppm");
    QCOMPARE(b.message(Alarm), "Meter holds 1200 ppm");
    QCOMPARE(b.message(AbcBit), "Meter holds ABC disabled");

    SetFileImage image{QByteArray(2048, '\0'), QByteArray(2048, '\0')};
    const auto put = [&image](int address, const QByteArray& bytes) {
        image.data.replace(address, bytes.size(), bytes);
        image.mask.replace(address, bytes.size(), QByteArray(bytes.size(), '\xff'));
    };
    put(0x0C, QByteArray::fromHex("00010205"));
    put(0x20, QByteArray::fromHex("0258")); // 600 ppm
    put(0x26, QByteArray::fromHex("02BC")); // 700 ppm
    put(0x28, QByteArray::fromHex("0001")); // ABC enabled, alarm disabled
    const QString file = b.data.filePath("upload.set");
    QVERIFY(test::writeFile(file, setFileText(image)));
    QVERIFY(b.setFile.upload(file).verified());
    b.router.UpdateMemoryEvent(false); // what the window runs after an upload

    QCOMPARE(b.shown(Target), "600 ppm");
    QCOMPARE(b.message(Target), "Meter holds 600 ppm");
    QCOMPARE(b.field(Target)->text(), "600");
    QCOMPARE(b.shown(Alarm), "700 ppm");
    QCOMPARE(b.message(Alarm), "Meter holds 700 ppm");
    QVERIFY(b.box(AbcBit)->isChecked());
    QCOMPARE(b.message(AbcBit), "Meter holds ABC enabled");
    QVERIFY(!b.box(AlarmBit)->isChecked());
    QCOMPARE(b.shown(AlarmBit), "Alarm disabled");
    QCOMPARE(b.message(AlarmBit), ""); // it never said what the meter held
}

void TestSetting::anUnusableRowStaysWithItsReason_data() {
    QTest::addColumn<QString>("drop"); // a column the row lacks
    QTest::addColumn<QString>("div");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("Div 0") << ""
                           << "0" << 2 << "Target: Div is 0 in its definition row";
    QTest::newRow("no Mult") << "Mult"
                             << "1" << 2 << "no column Mult";
    QTest::newRow("too long") << ""
                              << "1" << 6 << "Target has 6 bytes, too many for a number";
}

// A row from a definition file that Stylus cannot use: the plug-in stays on
// its tab, says why, reads nothing and writes nothing.
void TestSetting::anUnusableRowStaysWithItsReason() {
    QFETCH(QString, drop);
    QFETCH(QString, div);
    QFETCH(int, size);
    QFETCH(QString, message);
    MeterBench b;
    b.connect({});
    b.cycle();
    test::FakeMeter meter;
    test::FakeVariable* v = meter.add("Target");
    v->address = 0x20;
    v->size = quint8(size);
    v->ram = 0;
    v->columns = {{"Unit", "ppm"}, {"Hex", "0"},  {"Update", "0"},
                  {"Add", "0"},    {"Mult", "1"}, {"Div", div}};
    v->columns.remove(drop);
    int spec = 0;
    const std::unique_ptr<QObject> plugin = b.attach("Stylus.clsSetting", "Target", &meter, spec);
    QVERIFY(plugin);
    QCOMPARE(spec, -1);
    QWidget* window = MeterBench::frame(plugin.get());
    QCOMPARE(window->findChild<QLabel*>("lblMessage")->text(), message);
    QCOMPARE(b.setFile.savedVariables().size(), size_t(0));
    window->findChild<QLineEdit*>("txtValue")->setText("500");
    platform::invoke(plugin.get(), "Write");
    QCOMPARE(b.router.queuedWriteCount(), 0);
    const int reads = b.meter->count(SimulatedMeter::Request::Kind::Read);
    b.cycles(2);
    QCOMPARE(b.meter->count(SimulatedMeter::Request::Kind::Read), reads);
}

QTEST_MAIN(TestSetting)
#include "test_setting.moc"

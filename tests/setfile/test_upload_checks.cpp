// An upload keeps the meter's serial number when the file carries another, and
// a dry run refuses a file of another type.
#include "setfile/upload_checks.h"

#include <QtTest>

using namespace orvo;

class TestUploadChecks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepsIdentity_data();
    void keepsIdentity();
    void fitsMeter_data();
    void fitsMeter();
};

void TestUploadChecks::keepsIdentity_data() {
    QTest::addColumn<QByteArray>("fileSerial");
    QTest::addColumn<QByteArray>("serialMask");
    QTest::addColumn<int>("maskSize");
    QTest::addColumn<QByteArray>("keptMask");

    // The meter's serial number, the same value passed to maskKeepingIdentity below.
    const QByteArray meter = QByteArray::fromHex("0012D687");
    const QByteArray all(4, '\xFF'), none(4, '\0');
    QTest::newRow("same meter: written") << meter << all << 32 << all;
    QTest::newRow("another meter: left out")
        << QByteArray::fromHex("00000042") << all << 32 << none;
    // Even with only the last serial byte marked, a serial that differs in any byte clears the
    // mask for all four bytes.
    QTest::newRow("one byte differs: all four left out")
        << QByteArray::fromHex("0012D688") << QByteArray::fromHex("000000FF") << 32 << none;
    QTest::newRow("not marked: nothing to keep")
        << QByteArray::fromHex("00000042") << none << 32 << none;
    // A 10-byte mask holds only the first two serial bytes, which the 2-byte keptMask shows to sit
    // at 8 and 9. Those two are cleared, and the mask is not lengthened.
    QTest::newRow("mask ends inside the serial")
        << QByteArray::fromHex("00000042") << all << 10 << QByteArray(2, '\0');
}

void TestUploadChecks::keepsIdentity() {
    QFETCH(QByteArray, fileSerial);
    QFETCH(QByteArray, serialMask);
    QFETCH(int, maskSize);
    QFETCH(QByteArray, keptMask);
    QByteArray data(32, '\x11'), mask(32, '\xFF');
    data.replace(SerialNumberAddress, 4, fileSerial);
    mask.replace(SerialNumberAddress, 4, serialMask);
    mask.truncate(maskSize);
    // The returned mask has the mask's length, with the serial bytes cleared when the file's
    // serial differs from the meter's.
    const QByteArray kept = maskKeepingIdentity(data, mask, QByteArray::fromHex("0012D687"));
    QCOMPARE(kept.size(), mask.size());
    QCOMPARE(kept.mid(SerialNumberAddress, 4), keptMask);
    // Nothing outside the serial number changes.
    QCOMPARE(kept.left(SerialNumberAddress), mask.left(SerialNumberAddress));
    QCOMPARE(kept.mid(SerialNumberAddress + 4), mask.mid(SerialNumberAddress + 4));
}

void TestUploadChecks::fitsMeter_data() {
    QTest::addColumn<QByteArray>("fileTypeId");
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<int>("eepromSize");
    QTest::addColumn<bool>("fits");

    const QByteArray meter = QByteArray::fromHex("00010205");
    QTest::newRow("same type") << meter << 64 << 2048 << true;
    QTest::newRow("another type number") << QByteArray::fromHex("00010905") << 64 << 2048 << false;
    QTest::newRow("another memory map") << QByteArray::fromHex("00010206") << 64 << 2048 << false;
    // 14 bytes end before the type bytes are complete, so the file cannot be matched to the meter.
    QTest::newRow("too short for a type") << meter << 14 << 2048 << false;
    // The whole 64-byte file is marked, so its runs reach past a 48-byte EEPROM.
    QTest::newRow("runs past the EEPROM") << meter << 64 << 48 << false;
}

void TestUploadChecks::fitsMeter() {
    QFETCH(QByteArray, fileTypeId);
    QFETCH(int, dataSize);
    QFETCH(int, eepromSize);
    QFETCH(bool, fits);
    QByteArray data(64, '\x22');
    data.replace(TypeIdentificationAddress, 4, fileTypeId);
    data.truncate(dataSize);
    // Every byte is marked, so the runs cover all of the data that is kept.
    const std::vector<UploadRun> runs = uploadRuns(data, QByteArray(data.size(), '\xFF'));
    QCOMPARE(uploadFitsMeter(data, runs, QByteArray::fromHex("00010205"), eepromSize), fits);
}

QTEST_GUILESS_MAIN(TestUploadChecks)
#include "test_upload_checks.moc"

/*
 * Table-driven checks of the byte and hex conversions: BytesToLong reads bytes most significant
 * first into an int, LongToBytes writes an int back in a fixed or automatic width, and LongToHex
 * renders it as upper-case hex digits. Each test method fetches its rows from its _data twin, and
 * a row marked to fail must make the call throw Error instead of returning a value.
 */
#include "meter_description/window_api.h"
#include "platform/error.h"

#include <QTest>

using namespace orvo;

class TestWindowApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytesToLong_data();
    void bytesToLong();
    void longToBytes_data();
    void longToBytes();
    void longToHex_data();
    void longToHex();
};

// Bytes are read most significant first: 01 02 is 1*256+2 = 258, and 00 01 02 05 is 65536+2*256+5
// = 66053. Empty input gives 0, while a set top bit in four bytes or a fifth byte goes beyond int
// and must raise.
void TestWindowApi::bytesToLong_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("01 02") << QByteArray::fromHex("0102") << false << 258;
    QTest::newRow("one byte FF") << QByteArray::fromHex("ff") << false << 255;
    QTest::newRow("max") << QByteArray::fromHex("7fffffff") << false << 2147483647;
    QTest::newRow("80000000 overflows") << QByteArray::fromHex("80000000") << true << 0;
    QTest::newRow("five bytes") << QByteArray::fromHex("0000000001") << true << 0;
    QTest::newRow("type id") << QByteArray::fromHex("00010205") << false << 66053;
}

void TestWindowApi::bytesToLong() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fails);
    QFETCH(int, expected);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(Error, BytesToLong(bytes));
        return;
    }
    QCOMPARE(BytesToLong(bytes), expected);
}

// Size 255 means automatic: the fewest bytes that hold the value (255 takes one, 256 two, 65536
// three), except that 0 fills four. A fixed size keeps only the low bytes: 70000 is 0x011170, so
// two bytes give 11 70; 65552 is 0x010010, giving 00 10; 300 is 0x12C, giving 2c in one.
void TestWindowApi::longToBytes_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("0 auto is four bytes") << 0 << 255 << false << QByteArray::fromHex("00000000");
    QTest::newRow("255 auto") << 255 << 255 << false << QByteArray::fromHex("ff");
    QTest::newRow("256 auto") << 256 << 255 << false << QByteArray::fromHex("0100");
    QTest::newRow("65535 auto") << 65535 << 255 << false << QByteArray::fromHex("ffff");
    QTest::newRow("65536 auto") << 65536 << 255 << false << QByteArray::fromHex("010000");
    QTest::newRow("16777216 auto") << 16777216 << 255 << false << QByteArray::fromHex("01000000");
    QTest::newRow("max auto") << 2147483647 << 255 << false << QByteArray::fromHex("7fffffff");
    QTest::newRow("70000 in two drops high") << 70000 << 2 << false << QByteArray::fromHex("1170");
    QTest::newRow("300 in one") << 300 << 1 << false << QByteArray::fromHex("2c");
    QTest::newRow("65552 address") << 65552 << 2 << false << QByteArray::fromHex("0010");
    QTest::newRow("10 in four") << 10 << 4 << false << QByteArray::fromHex("0000000a");
    QTest::newRow("negative") << -1 << 255 << true << QByteArray();
    QTest::newRow("negative sized") << -1 << 2 << true << QByteArray();
    QTest::newRow("size 0") << 1 << 0 << true << QByteArray();
    QTest::newRow("size 5") << 1 << 5 << true << QByteArray();
    // Sizes 0, 5 and 254 are rejected, as is a negative value at any size.
    QTest::newRow("size 254") << 1 << 254 << true << QByteArray();
}

void TestWindowApi::longToBytes() {
    QFETCH(int, value);
    QFETCH(int, size);
    QFETCH(bool, fails);
    QFETCH(QByteArray, expected);
    if (fails) {
        // The int column is cast to std::uint8_t, so 0, 254 and 255 reach the size parameter
        // unchanged.
        QVERIFY_THROWS_EXCEPTION(Error, LongToBytes(value, static_cast<std::uint8_t>(size)));
        return;
    }
    QCOMPARE(LongToBytes(value, static_cast<std::uint8_t>(size)), expected);
}

// Each byte becomes two upper-case hex digits, so 10 in two bytes is 000A and 2048 is 0800; the
// automatic width matches LongToBytes, giving eight zeros for 0.
void TestWindowApi::longToHex_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");
    QTest::newRow("10 in two") << 10 << 2 << "000A";
    QTest::newRow("255 auto") << 255 << 255 << "FF";
    QTest::newRow("0 auto") << 0 << 255 << "00000000";
    QTest::newRow("upper case") << 0xABCDEF << 3 << "ABCDEF";
    QTest::newRow("2048 in two") << 2048 << 2 << "0800";
}

void TestWindowApi::longToHex() {
    QFETCH(int, value);
    QFETCH(int, size);
    QFETCH(QString, expected);
    QCOMPARE(LongToHex(value, static_cast<std::uint8_t>(size)), expected);
}

QTEST_GUILESS_MAIN(TestWindowApi)
#include "test_window_api.moc"

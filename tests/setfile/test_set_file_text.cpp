/*
 * Checks the text setFileText makes from a data and mask image. It writes a header line, then a
 * $11 section holding the data and a $12 section holding the mask. Each section gives START, SIZE
 * in hex and DEFAULT, then rows of 16 bytes behind a four-digit hex address. Every line ends in
 * CRLF. Sizes that need a partial row, or no row at all, are covered, as is the refusal of images
 * no set file can hold.
 */
#include "platform/error.h"
#include "set_file_lines.h"
#include "setfile/set_file_text.h"

#include <QTest>

using namespace orvo;

class TestSetFileText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout_data();
    void layout();
    void rowsShowTheBytes();
    void refusesWhatNoSetFileCanHold();
};

// The expected rows are the size divided by 16, rounded up, and sizeText is the size in hex
// without padding; for example 2048 bytes give 128 rows and "800".
void TestSetFileText::layout_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("2048 bytes") << 2048 << 128 << "800";
    QTest::newRow("one row") << 16 << 1 << "10";
    QTest::newRow("no bytes") << 0 << 0 << "0";
    // A started row is written in full, so no byte is lost.
    QTest::newRow("20 bytes") << 20 << 2 << "14";
    QTest::newRow("32 KiB") << 32768 << 2048 << "8000";
    // 65536 needs five hex digits and 4096 rows; it is the largest size accepted, since one byte
    // more is refused below.
    QTest::newRow("64 KiB") << 65536 << 4096 << "10000";
}

void TestSetFileText::layout() {
    QFETCH(int, size);
    QFETCH(int, rows);
    QFETCH(QString, sizeText);
    const QByteArray text = setFileText({QByteArray(size, '\x5A'), QByteArray(size, '\0')});
    // The lines are header, blank, $11, blank, START, SIZE, DEFAULT and blank, then r rows; then
    // blank, $12, blank, START, SIZE, DEFAULT and blank, then r rows and a closing blank: 2r+16 in
    // all, each ending in CRLF.
    QCOMPARE(text.count("\r\n"), 2 * rows + 16);
    // Every LF belongs to a CRLF, so no line ends in a bare LF.
    QCOMPARE(text.count('\n'), text.count("\r\n"));
    const QStringList lines = test::setFileLines(text);
    QCOMPARE(lines.size(), 2 * rows + 16);
    const int r = rows;
    QCOMPARE(lines[0], QStringLiteral("---SETFILEX4703---"));
    QCOMPARE(lines[2], QStringLiteral("$11"));
    QCOMPARE(lines[4], QStringLiteral("START = 00"));
    QCOMPARE(lines[5], QStringLiteral("SIZE = ") + sizeText);
    QCOMPARE(lines[6], QStringLiteral("DEFAULT = FF"));
    QCOMPARE(lines[r + 9], QStringLiteral("$12"));
    QCOMPARE(lines[r + 11], QStringLiteral("START = 00"));
    QCOMPARE(lines[r + 12], QStringLiteral("SIZE = ") + sizeText);
    QCOMPARE(lines[r + 13], QStringLiteral("DEFAULT = 00"));
    for (int line : {1, 3, 7, r + 8, r + 10, r + 14, 2 * r + 15})
        QVERIFY2(lines[line].isEmpty(), qPrintable(QString::number(line)));
    for (int k = 0; k < r; ++k) {
        const QString address =
            QStringLiteral("%1: ").arg(16 * k, 4, 16, QLatin1Char('0')).toUpper();
        for (const QString& row : {lines[8 + k], lines[r + 15 + k]}) {
            // 54 is the 6 characters of "AAAA: " plus 16 times "XX ", so every row ends in a
            // space, even a padded one.
            QCOMPARE(row.size(), 54);
            QVERIFY(row.startsWith(address));
            QVERIFY(row.endsWith(QLatin1Char(' ')));
        }
    }
}

void TestSetFileText::rowsShowTheBytes() {
    QByteArray data(2048, '\xFF'), mask(2048, '\0');
    data.replace(12, 4, QByteArray::fromHex("01020304"));
    mask[20] = mask[21] = '\xFF';
    const QStringList lines = test::setFileLines(setFileText({data, mask}));
    QCOMPARE(lines.size(), 272);
    QCOMPARE(lines[8], QStringLiteral("0000: FF FF FF FF FF FF FF FF FF FF FF FF 01 02 03 04 "));
    QCOMPARE(lines[137], QStringLiteral("$12"));
    QCOMPARE(lines[143], QStringLiteral("0000: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "));
    QCOMPARE(lines[144], QStringLiteral("0010: 00 00 00 00 FF FF 00 00 00 00 00 00 00 00 00 00 "));
    QCOMPARE(lines[270], QStringLiteral("07F0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "));
    QVERIFY(lines[271].isEmpty());
    // The part of a started row past the end carries the section's default.
    const QStringList tail =
        test::setFileLines(setFileText({QByteArray(2, '\x11'), QByteArray(2, '\xFF')}));
    // The data section's DEFAULT is FF, so the 14 bytes past the end of a 2-byte image show FF;
    // the mask section's DEFAULT is 00, so its padding shows 00.
    QCOMPARE(tail[8], QStringLiteral("0000: 11 11 FF FF FF FF FF FF FF FF FF FF FF FF FF FF "));
    QCOMPARE(tail[16], QStringLiteral("0000: FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "));
}

void TestSetFileText::refusesWhatNoSetFileCanHold() {
    // A mask shorter than the data is refused.
    QVERIFY_THROWS_EXCEPTION(Error, setFileText({QByteArray(32, '\0'), QByteArray(16, '\0')}));
    // 65537 bytes is one more than the 65536-byte limit accepted in layout.
    QVERIFY_THROWS_EXCEPTION(Error,
                             setFileText({QByteArray(65537, '\0'), QByteArray(65537, '\0')}));
}

QTEST_GUILESS_MAIN(TestSetFileText)
#include "test_set_file_text.moc"

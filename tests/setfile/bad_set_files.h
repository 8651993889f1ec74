/*
 * Test data for the set-file reader. It builds a small valid set file as a list of lines, can swap
 * one of those lines for new text, and adds a QTest table of broken files. Each row of the table
 * gives the text, the line the error must name (counted from 1), and a piece of the message.
 * setFileText turns the lines into bytes, and the rows that swap line endings rely on those lines
 * ending in CR LF. addBadSetFileRows must be called from a _data slot whose test fetches the
 * columns text, line and what.
 */
#pragma once

#include "set_file_lines.h"

#include <QTest>

namespace orvo::test {

// A valid set file of 32 bytes as the writer lays it out, by lines from 0:
// data rows on lines 8 and 9, "$12" on 11, mask rows on 17 and 18.
inline QStringList smallSetFile() {
    // Each data row holds 16 bytes with a trailing blank. SIZE = 20 is hexadecimal, so 32 bytes
    // fill exactly two rows.
    const QString ff = QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ");
    const QString zeros = QStringLiteral("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ");
    return {QStringLiteral("---SETFILEX4703---"),
            QString(),
            QStringLiteral("$11"),
            QString(),
            QStringLiteral("START = 00"),
            QStringLiteral("SIZE = 20"),
            QStringLiteral("DEFAULT = FF"),
            QString(),
            QStringLiteral("0000: ") + ff,
            QStringLiteral("0010: ") + ff,
            QString(),
            QStringLiteral("$12"),
            QString(),
            QStringLiteral("START = 00"),
            QStringLiteral("SIZE = 20"),
            QStringLiteral("DEFAULT = 00"),
            QString(),
            QStringLiteral("0000: ") + zeros,
            QStringLiteral("0010: ") + zeros,
            QString()};
}

inline QByteArray smallSetFileWith(int line, const QString& text) {
    QStringList lines = smallSetFile();
    lines[line] = text;
    return setFileText(lines);
}

// Files that are not set files: their text, the line (counted from 1) the
// error names and a part of what it says.
inline void addBadSetFileRows() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("what");
    // The valid file's text, which the line-ending and character rows edit in place.
    const QByteArray good = setFileText(smallSetFile());
    QTest::newRow("empty") << QByteArray() << 1 << "empty";
    QTest::newRow("another kind of file")
        << QByteArray("[Meter]\r\nPowerMode = 1\r\n") << 1 << "not a set file";
    QTest::newRow("wrong row address")
        << smallSetFileWith(
               9, QStringLiteral("0020: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "))
        << 10 << "0020 where 0010";
    QTest::newRow("odd digits")
        << smallSetFileWith(
               9, QStringLiteral("0010: FF FF FF FF FFF FF FF FF FF FF FF FF FF FF FF FF"))
        << 10 << "byte 5";
    QTest::newRow("missing blank")
        << smallSetFileWith(18,
                            QStringLiteral("0010: 00 00 0000 00 00 00 00 00 00 00 00 00 00 00 00 "))
        << 19 << "byte 3";
    QTest::newRow("three-digit row address")
        << smallSetFileWith(9,
                            QStringLiteral("010: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "))
        << 10 << "four-digit address";
    // SIZE = 30 is 48 bytes, which needs three 16-byte rows where the file has two.
    QTest::newRow("SIZE beyond its rows")
        << smallSetFileWith(5, QStringLiteral("SIZE = 30")) << 6 << "needs 3 rows";
    QTest::newRow("absurd SIZE") << smallSetFileWith(5, QStringLiteral("SIZE = FFFFFFFF")) << 6
                                 << "larger than 10000";
    QTest::newRow("SIZE not a number")
        << smallSetFileWith(14, QStringLiteral("SIZE = 2O")) << 15 << "not a hexadecimal number";
    QTest::newRow("duplicate section")
        << smallSetFileWith(11, QStringLiteral("$11")) << 12 << "appears twice";
    QTest::newRow("unknown section")
        << smallSetFileWith(11, QStringLiteral("$13")) << 12 << "unknown section";
    QTest::newRow("CR only") << QByteArray(good).replace("\r\n", "\r") << 1 << "CR alone";
    QTest::newRow("LF only") << QByteArray(good).replace("\r\n", "\n") << 1 << "LF alone";
    QTest::newRow("LF alone later")
        << QByteArray(good).replace("$12\r\n", "$12\n") << 12 << "LF alone";
    QTest::newRow("mask byte neither 00 nor FF")
        << smallSetFileWith(
               17, QStringLiteral("0000: 00 00 7F 00 00 00 00 00 00 00 00 00 00 00 00 00 "))
        << 18 << "mask byte 0002 is 7F";
    // $12 with SIZE = 18 holds 24 bytes, while $11 still holds 32.
    QTest::newRow("sections of different sizes")
        << smallSetFileWith(14, QStringLiteral("SIZE = 18")) << 15 << "differs";
    QTest::newRow("data without mask") << setFileText(smallSetFile().mid(0, 11)) << 3 << "no mask";
    QTest::newRow("row past SIZE")
        << smallSetFileWith(5, QStringLiteral("SIZE = 10")) << 10 << "beyond SIZE";
    QTest::newRow("row before SIZE") << smallSetFileWith(5, QString()) << 9 << "before its SIZE";
    QTest::newRow("unknown section setting")
        << smallSetFileWith(4, QStringLiteral("BEGIN = 00")) << 5 << "unknown setting";
    QTest::newRow("START not 00") << smallSetFileWith(4, QStringLiteral("START = 10")) << 5
                                  << "START";
    QTest::newRow("stray text in the header")
        << smallSetFileWith(1, QStringLiteral("hello")) << 2 << "expected a setting";
    QTest::newRow("setting twice")
        << setFileText(QStringList{QStringLiteral("---SETFILEX4703---"), QStringLiteral("A = 1"),
                                   QStringLiteral("a = 2")})
        << 3 << "appears twice";
    QTest::newRow("control character") << QByteArray(good).replace("$12", "$1\t2") << 12 << "0x09";
    QTest::newRow("not ASCII") << QByteArray(good).replace("START", "ST\xC3\x84RT") << 5 << "0xC3";
    QTest::newRow("overlong line")
        << smallSetFileWith(1, QStringLiteral("X = ") + QString(300, 'A')) << 2 << "longer than";
    QTest::newRow("NUL bytes") << QByteArray(64, '\0') << 1 << "0x00";
}

} // namespace orvo::test

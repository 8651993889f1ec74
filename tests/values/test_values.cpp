// Scaling, formatting and parsing of memory-map values, as the editing
// plug-in, the command-line tool and the trend plug-in use them.
#include "platform/error.h"
#include "tessel/tessel_fakes.h"
#include "values/raw_value.h"
#include "values/value_input.h"
#include "values/value_text.h"
#include "values/variable_format.h"

#include <QTest>

using namespace orvo;
using namespace orvo::values;

namespace {

// "2u 1/1+0 ppm": size, u(nsigned) or s(igned), Mult/Div+Add, unit;
// "hex 4" and "bits 2 0x0004" for the other two modes; "max=4000" and
// "min=…" may follow.
VariableFormat format(const QString& spec) {
    // Splitting at blanks and skipping empty parts makes parts[0] the mode word ("2u", "hex" or
    // "bits") and parts[1] the size or scaling.
    const QStringList parts = spec.split(' ', Qt::SkipEmptyParts);
    VariableFormat f;
    f.name = "Value";
    // For "hex 4" and "bits 2 ..." the size is the first character of parts[1]. The scaled branch
    // overwrites it below, since there parts[1] holds "1/10+0".
    f.size = std::uint8_t(parts[1].left(1).toInt());
    if (parts[0] == "hex") {
        f.hex = true;
    } else if (parts[0] == "bits") {
        f.bitMode = true;
        // The mask word is read in base 16; the On/Off texts are fixed here so the expected shown
        // strings can name them.
        f.mask = parts[2].toInt(nullptr, 16);
        f.text0 = "Off";
        f.text1 = "On";
    } else {
        f.size = std::uint8_t(parts[0].left(1).toInt());
        f.isSigned = parts[0].endsWith('s');
        // "1/10+0" splits into Mult 1, Div 10 and Add 0, and "2/1+-40" into 2, 1 and -40. A minus
        // sign stays with its number because only '/' and '+' split.
        const QStringList scaling = parts[1].split(QRegularExpression("[/+]"));
        f.mult = scaling[0].toInt();
        f.div = scaling[1].toInt();
        f.add = scaling[2].toInt();
        // value() gives an empty unit when the spec names none.
        f.unit = parts.value(2);
        // Words after the unit set the row limits, as in "max=5000", which gives 5000.0. Any other
        // word is ignored.
        for (const QString& limit : parts.mid(3)) {
            if (limit.startsWith("max="))
                f.max = limit.mid(4).toDouble();
            if (limit.startsWith("min="))
                f.min = limit.mid(4).toDouble();
        }
    }
    return f;
}

} // namespace

class TestValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void shownAsTheValuePluginShowsIt_data();
    void shownAsTheValuePluginShowsIt();
    void inputBecomesBytesOrARefusal_data();
    void inputBecomesBytesOrARefusal();
    void everyShownValueReadsBackToItsBytes_data();
    void everyShownValueReadsBackToItsBytes();
    void bitModeChangesOnlyTheMaskedBits_data();
    void bitModeChangesOnlyTheMaskedBits();
    void formatIsReadFromTheDefinitionRow();
    void unusableRowsAreRefusedWithAText_data();
    void unusableRowsAreRefusedWithAText();
};

void TestValues::shownAsTheValuePluginShowsIt_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // The bytes are read high byte first: 01F4 is 500.
    QTest::newRow("unsigned") << "2u 1/1+0 ppm" << QByteArray::fromHex("01F4") << "500 ppm";
    // 0x0190 is 400, and 400 * 1 / 10 + 0 gives 40.
    QTest::newRow("divided") << "2u 1/10+0 ppm" << QByteArray::fromHex("0190") << "40 ppm";
    QTest::newRow("signed byte") << "1s 1/1+0 degC" << QByteArray::fromHex("FF") << "-1 degC";
    // F7BB is 63419 unsigned, which is -2117 as a signed two-byte value; divided by 100 that is
    // -21.17.
    QTest::newRow("signed scaled")
        << "2s 1/100+0 degC" << QByteArray::fromHex("F7BB") << "-21.17 degC";
    QTest::newRow("signed four bytes") << "4s 1/1+0 x" << QByteArray::fromHex("FFFFFFFE") << "-2 x";
    // The same four bytes that read -2 when signed must read as the full 32-bit maximum when
    // unsigned.
    QTest::newRow("unsigned four bytes")
        << "4u 1/1+0 x" << QByteArray::fromHex("FFFFFFFF") << "4294967295 x";
    // 0x20 is 32, and 32 * 2 / 1 - 40 gives 24.
    QTest::newRow("offset") << "1u 2/1+-40 degC" << QByteArray::fromHex("20") << "24 degC";
    QTest::newRow("hex") << "hex 2" << QByteArray::fromHex("0AFF") << "0AFF";
    // 06 has the 04 bit set and 03 does not, so the two rows show both texts.
    QTest::newRow("bit set") << "bits 1 0x04" << QByteArray::fromHex("06") << "On";
    QTest::newRow("bit clear") << "bits 1 0x04" << QByteArray::fromHex("03") << "Off";
    // The mask's bit lies in the first byte, so the mask applies across both bytes.
    QTest::newRow("bit of a high byte") << "bits 2 0x0100" << QByteArray::fromHex("0100") << "On";
}

void TestValues::shownAsTheValuePluginShowsIt() {
    QFETCH(QString, spec);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(shownText(bytes, format(spec)), shown);
}

void TestValues::inputBecomesBytesOrARefusal_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outcome"); // hexadecimal bytes, or the refusal

    // Unsigned 2-byte ppm spans 0 to 65535; signed 2-byte hundredths of degC span -327.68 to
    // 327.67.
    const QString ppm = "2u 1/1+0 ppm";
    const QString degC = "2s 1/100+0 degC";
    QTest::newRow("plain") << ppm << "C"
                           << "500"
                           << "01F4";
    QTest::newRow("blanks around") << ppm << "C"
                                   << " 500 "
                                   << "01F4";
    QTest::newRow("largest") << ppm << "C"
                             << "65535"
                             << "FFFF";
    QTest::newRow("past the size") << ppm << "C"
                                   << "65536"
                                   << "Out of range: 0 to 65535 ppm";
    // The refusal names the limits in scaled units with the unit.
    QTest::newRow("negative unsigned") << ppm << "C"
                                       << "-1"
                                       << "Out of range: 0 to 65535 ppm";
    // A row maximum narrows the size's range, and a minimum can lift its lower end.
    QTest::newRow("row maximum") << ppm + " max=5000"
                                 << "C"
                                 << "5001"
                                 << "Out of range: 0 to 5000 ppm";
    QTest::newRow("row minimum") << ppm + " min=300 max=5000"
                                 << "C"
                                 << "299"
                                 << "Out of range: 300 to 5000 ppm";
    QTest::newRow("inside the row") << ppm + " min=300 max=5000"
                                    << "C"
                                    << "5000"
                                    << "1388";
    // Unparsable text, even an empty one, is refused with the locale's decimal separator named.
    QTest::newRow("not a number") << ppm << "C"
                                  << "five"
                                  << "\"five\" is not a number (decimal separator \".\")";
    QTest::newRow("empty") << ppm << "C"
                           << ""
                           << "\"\" is not a number (decimal separator \".\")";
    QTest::newRow("signed scaled") << degC << "C"
                                   << "-21.17"
                                   << "F7BB";
    // -327.68 * 100 is raw -32768, the lowest signed two-byte value, written 8000.
    QTest::newRow("signed lowest") << degC << "C"
                                   << "-327.68"
                                   << "8000";
    QTest::newRow("signed past") << degC << "C"
                                 << "327.68"
                                 << "Out of range: -327.68 to 327.67 degC";
    // 22.613 * 100 is 2261.3, which no raw value matches. The input is refused, and the text names
    // the value that would be written instead.
    QTest::newRow("not exact") << degC << "C"
                               << "22.613"
                               << "Not exact: will write 22.61 degC";
    QTest::newRow("other locale's separator")
        << degC << "C"
        << "22,5"
        << "\"22,5\" is not a number (decimal separator \".\")";
    // "22,5" in de_DE is 22.5, raw 2250, which is 0x08CA.
    QTest::newRow("German") << degC << "de_DE"
                            << "22,5"
                            << "08CA";
    QTest::newRow("German given a point") << degC << "de_DE"
                                          << "22.5"
                                          << "\"22.5\" is not a number (decimal separator \",\")";
    // The de_DE grouping separator is not taken as part of a number.
    QTest::newRow("thousands separator") << ppm << "de_DE"
                                         << "1.000"
                                         << "\"1.000\" is not a number (decimal separator \",\")";
    // Reversed, (24 + 40) / 2 gives raw 32, which is 0x20.
    QTest::newRow("offset") << "1u 2/1+-40 degC"
                            << "C"
                            << "24"
                            << "20";
    // (25 + 40) / 2 is 32.5, so no raw value shows 25 and the refusal names 24.
    QTest::newRow("offset not exact") << "1u 2/1+-40 degC"
                                      << "C"
                                      << "25"
                                      << "Not exact: will write 24 degC";
    QTest::newRow("multiplied") << "2u 10/1+0 s"
                                << "C"
                                << "120"
                                << "000C";
    // Mult 0 maps every raw value to Add, so no text can be turned back into bytes.
    QTest::newRow("no inverse") << "2u 0/1+0 s"
                                << "C"
                                << "0"
                                << "Mult is 0: no value can be written";
    // Hex input may be lower case or contain blanks; the bytes come out the same.
    QTest::newRow("hex") << "hex 2"
                         << "C"
                         << "01f4"
                         << "01F4";
    QTest::newRow("hex with blanks") << "hex 4"
                                     << "C"
                                     << "00 12 D6 87"
                                     << "0012D687";
    // Hex mode wants exactly two digits per byte: 2 bytes need 4, and "1F4" has 3.
    QTest::newRow("hex too short") << "hex 2"
                                   << "C"
                                   << "1F4"
                                   << "Not 4 hexadecimal digits: \"1F4\"";
    QTest::newRow("hex not hex") << "hex 1"
                                 << "C"
                                 << "0G"
                                 << "Not 2 hexadecimal digits: \"0G\"";
    // A value in bit mode is never accepted as typed text.
    QTest::newRow("bits by text") << "bits 1 0x04"
                                  << "C"
                                  << "1"
                                  << "A bit value is set with its check box";
}

void TestValues::inputBecomesBytesOrARefusal() {
    QFETCH(QString, spec);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, outcome);
    const ValueInput input = parseInput(text, format(spec), QLocale(locale));
    // One column covers both outcomes: hexadecimal bytes when accepted, otherwise the refusal
    // text.
    const QString got = input.accepted ? QString::fromLatin1(hexBytes(input.bytes)) : input.refusal;
    QCOMPARE(got, outcome);
    // A result is accepted exactly when it carries no refusal text.
    QCOMPARE(input.accepted, input.refusal.isEmpty());
}

void TestValues::everyShownValueReadsBackToItsBytes_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("locale");
    QTest::newRow("ppm") << "2u 1/1+0 ppm"
                         << "C";
    QTest::newRow("degC") << "2s 1/100+0 degC"
                          << "C";
    QTest::newRow("degC German") << "2s 1/100+0 degC"
                                 << "de_DE";
    // Thirds and a negative Mult with an offset give shown values that are not whole; they must
    // still read back to the same raw value.
    QTest::newRow("thirds") << "1u 1/3+0 x"
                            << "C";
    QTest::newRow("negative scale") << "1s -5/2+7 x"
                                    << "C";
}

// What the editor field shows must write the same bytes again: an unchanged
// field never changes the meter.
void TestValues::everyShownValueReadsBackToItsBytes() {
    QFETCH(QString, spec);
    QFETCH(QString, locale);
    const VariableFormat f = format(spec);
    const RawRange range = rawRange(f.size, f.isSigned);
    // One-byte formats try every raw value. Two-byte formats step by 97, about 676 samples from
    // 65536.
    const std::int64_t step = f.size == 1 ? 1 : 97;
    // The range is held in 64 bits, so adding the step past the highest value cannot overflow.
    for (std::int64_t raw = range.lowest; raw <= range.highest; raw += step) {
        const QByteArray bytes = bytesFromRaw(raw, f.size);
        // The editor's text, not shownText, is what the field holds and what parseInput reads
        // back.
        const QString text = editText(bytes, f, QLocale(locale));
        const ValueInput input = parseInput(text, f, QLocale(locale));
        QVERIFY2(input.accepted, qPrintable(text + ": " + input.refusal));
        QCOMPARE(input.bytes.toHex(), bytes.toHex());
    }
}

void TestValues::bitModeChangesOnlyTheMaskedBits_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("set") << "bits 2 0x0004" << QByteArray::fromHex("0013") << true
                         << QByteArray::fromHex("0017");
    QTest::newRow("clear") << "bits 2 0x0004" << QByteArray::fromHex("FFFF") << false
                           << QByteArray::fromHex("FFFB");
    QTest::newRow("already set") << "bits 2 0x0004" << QByteArray::fromHex("0004") << true
                                 << QByteArray::fromHex("0004");
    // Mask 0300 sets both of its bits in the high byte: 0101 becomes 0301.
    QTest::newRow("high byte") << "bits 2 0x0300" << QByteArray::fromHex("0101") << true
                               << QByteArray::fromHex("0301");
    QTest::newRow("mask past the size")
        << "bits 1 0x0101" << QByteArray::fromHex("80") << true << QByteArray::fromHex("81");
}

void TestValues::bitModeChangesOnlyTheMaskedBits() {
    QFETCH(QString, spec);
    QFETCH(QByteArray, current);
    QFETCH(bool, on);
    QFETCH(QByteArray, written);
    const ValueInput input = bitInput(current, on, format(spec));
    QVERIFY(input.accepted);
    QCOMPARE(input.bytes.toHex(), written.toHex());
    // The shown text is the format's On or Off text for the new state.
    QCOMPARE(input.shown, on ? "On" : "Off");
}

void TestValues::formatIsReadFromTheDefinitionRow() {
    test::FakeVariable v;
    v.address = 0x20;
    v.size = 2;
    v.ram = 0;
    // Add is given in the "&H" hex form and still reads as 5.
    v.columns = {{"Unit", "ppm"}, {"Hex", "0"},  {"Update", "0"}, {"Add", "&H0005"},
                 {"Mult", "2"},   {"Div", "10"}, {"Min", "300"},  {"Max", "5000"}};
    const VariableFormat f = readVariableFormat(&v, "CalibrationTarget");
    QCOMPARE(f.address, 0x20);
    // A RAM column of 0 reads as not RAM.
    QCOMPARE(f.ram, false);
    QCOMPARE(f.add, 5);
    QCOMPARE(f.mult, 2);
    QCOMPARE(f.div, 10);
    QCOMPARE(f.min.value_or(-1), 300.0);
    QCOMPARE(f.max.value_or(-1), 5000.0);
    // Without the optional columns there are no limits of the row.
    v.columns.remove("Min");
    v.columns.remove("Max");
    // With Min and Max gone the format has no limits from the row.
    QVERIFY(!readVariableFormat(&v).max.has_value());
    // A row from the EnabledBits table reads as a bit-mode format, with its mask and texts taken
    // from the Mask, 0String and 1String columns.
    v.tableName = "EnabledBits";
    v.columns = {{"Mask", "&H0010"}, {"0String", "ABC off"}, {"1String", "ABC on"}, {"Update", 0}};
    const VariableFormat bits = readVariableFormat(&v);
    QVERIFY(bits.bitMode);
    QCOMPARE(bits.mask, 0x10);
    QCOMPARE(bits.text1, "ABC on");
}

void TestValues::unusableRowsAreRefusedWithAText_data() {
    QTest::addColumn<QString>("table");
    // An empty drop names no column, so the row keeps them all.
    QTest::addColumn<QString>("drop"); // a column the row lacks
    QTest::addColumn<QString>("div");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message"); // a part of the text
    QTest::newRow("Div 0") << "EnabledFunctions"
                           << ""
                           << "0" << 2 << "Div is 0";
    QTest::newRow("no Mult") << "EnabledFunctions"
                             << "Mult"
                             << "1" << 2 << "Mult";
    QTest::newRow("Div no number") << "EnabledFunctions"
                                   << ""
                                   << "ten" << 2 << "Div is not a number";
    // A size of 5 bytes is refused as too long for a number, and a size of 0 is refused too.
    QTest::newRow("too long") << "EnabledFunctions"
                              << ""
                              << "1" << 5 << "too many for a number";
    QTest::newRow("size 0") << "EnabledFunctions"
                            << ""
                            << "1" << 0 << "size 0";
    // Rows from a table other than the two value tables are refused.
    QTest::newRow("other table") << "MemMap"
                                 << ""
                                 << "1" << 2 << "holds no values";
}

void TestValues::unusableRowsAreRefusedWithAText() {
    QFETCH(QString, table);
    QFETCH(QString, drop);
    QFETCH(QString, div);
    QFETCH(int, size);
    QFETCH(QString, message);
    test::FakeVariable v;
    v.size = quint8(size);
    v.tableName = table;
    v.columns = {{"Unit", "ppm"}, {"Hex", "0"},  {"Update", "0"},
                 {"Add", "0"},    {"Mult", "1"}, {"Div", div}};
    v.columns.remove(drop);
    try {
        readVariableFormat(&v, "Target");
        // Reached only when reading the row throws no Error.
        QFAIL("no error");
    } catch (const Error& e) {
        // Only a part of the description is compared, so the rest of its wording may vary.
        QVERIFY2(e.description().contains(message), qPrintable(e.description()));
    }
}

QTEST_MAIN(TestValues)
#include "test_values.moc"

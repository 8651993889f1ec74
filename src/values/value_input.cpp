/*
 * Turns what the user typed, or a check box state, into the bytes to write to a variable.
 * parseInput refuses bit mode and hands hexadecimal input to parseHex. Otherwise it reads a locale
 * number, checks it against the shown range, inverts the scaling to a raw whole number, and
 * accepts it only if scaling that number back gives the input again. bitInput sets or clears the
 * mask bits in the current bytes.
 */
#include "values/value_input.h"

#include "values/raw_value.h"
#include "values/value_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace orvo::values {

namespace {

ValueInput refused(const QString& why) {
    ValueInput input;
    input.refusal = why;
    return input;
}

ValueInput accepted(const QByteArray& bytes, const VariableFormat& format, const QLocale& locale) {
    ValueInput input;
    input.accepted = true;
    input.bytes = bytes;
    // Hex and bit values are shown through shownText, while numbers use the edit text with the
    // unit added.
    input.shown = format.hex || format.bitMode ? shownText(bytes, format, locale)
                                               : withUnit(editText(bytes, format, locale), format);
    return input;
}

struct ShownRange {
    double lowest = 0.0;
    double highest = 0.0;
};

// The size's range through the scaling, narrowed by the row's Min and Max.
ShownRange shownRange(const VariableFormat& format) {
    const RawRange raw = rawRange(format.size, format.isSigned);
    const double a = scaled(raw.lowest, format);
    const double b = scaled(raw.highest, format);
    // The ends are ordered with min and max because the scaling can turn the raw range around.
    ShownRange range{std::min(a, b), std::max(a, b)};
    if (format.min)
        range.lowest = std::max(range.lowest, *format.min);
    if (format.max)
        range.highest = std::min(range.highest, *format.max);
    return range;
}

bool sameNumber(double a, double b) {
    // The tolerance is relative to the larger magnitude and never below 1e-9 absolute, so small
    // rounding in the scaling does not refuse an exact input.
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

ValueInput parseHex(const QString& text, const VariableFormat& format, const QLocale& locale) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    digits.remove(QLatin1Char(' '));
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    // After the 0x prefix and spaces are removed, exactly two digits per byte are needed: for size
    // 2, "0x01 F4" is accepted as 01 F4.
    if (digits.size() != 2 * format.size || !hex.match(digits).hasMatch())
        return refused(QStringLiteral("Not %1: \"%2\"").arg(allowedText(format, locale), text));
    return accepted(QByteArray::fromHex(digits.toLatin1()), format, locale);
}

std::optional<double> readNumber(const QString& text, const QLocale& locale) {
    QLocale strict = locale;
    // With group separators rejected, "1,000" in a locale whose group separator is a comma is
    // refused rather than read as a thousand.
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = strict.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

QString notANumber(const QString& text, const QLocale& locale) {
    return QStringLiteral("\"%1\" is not a number (decimal separator \"%2\")")
        .arg(text, locale.decimalPoint());
}

} // namespace

QString allowedText(const VariableFormat& format, const QLocale& locale) {
    if (format.hex)
        return QStringLiteral("%1 hexadecimal digits").arg(2 * format.size);
    if (format.bitMode)
        return format.text0 + QStringLiteral(" or ") + format.text1;
    const ShownRange range = shownRange(format);
    return withUnit(numberText(range.lowest, locale) + QStringLiteral(" to ") +
                        numberText(range.highest, locale),
                    format);
}

ValueInput parseInput(const QString& text, const VariableFormat& format, const QLocale& locale) {
    if (format.bitMode)
        return refused(QStringLiteral("A bit value is set with its check box"));
    if (format.hex)
        return parseHex(text, format, locale);
    const std::optional<double> number = readNumber(text, locale);
    if (!number)
        return refused(notANumber(text, locale));
    const ShownRange range = shownRange(format);
    if (*number < range.lowest || *number > range.highest)
        return refused(QStringLiteral("Out of range: ") + allowedText(format, locale));
    // A Mult of 0 would divide by zero in the inversion below.
    if (format.mult == 0)
        return refused(QStringLiteral("Mult is 0: no value can be written"));
    // Example: with Add 0, Div 10 and Mult 1, an input of 12.34 gives about 123.4, which rounds to
    // 123. Unless scaling 123 back gives 12.34, the input is refused as not exact, with that
    // scaled value given as the nearest.
    const double exact = (*number - format.add) * format.div / format.mult;
    const RawRange limits = rawRange(format.size, format.isSigned);
    // Halves go to the even neighbour, as everywhere in the meter model.
    const auto raw = std::clamp<std::int64_t>(std::int64_t(std::nearbyint(exact)), limits.lowest,
                                              limits.highest);
    const double stored = scaled(raw, format);
    // Rounding can move the value past the row's Min or Max, so the stored value is checked again.
    if (stored < range.lowest || stored > range.highest)
        return refused(QStringLiteral("Out of range: ") + allowedText(format, locale));
    if (!sameNumber(stored, *number)) {
        ValueInput input = refused(QStringLiteral("Not exact: will write ") +
                                   withUnit(numberText(stored, locale), format));
        input.nearest = numberText(stored, locale);
        return input;
    }
    return accepted(bytesFromRaw(raw, format.size), format, locale);
}

ValueInput bitInput(const QByteArray& current, bool on, const VariableFormat& format,
                    const QLocale& locale) {
    if (!format.bitMode || current.size() != format.size || format.size > MaxNumberSize)
        return refused(QStringLiteral("No bit value to change"));
    // Going through uint32 keeps a mask such as 0x80000000 from spreading its sign into the upper
    // bits.
    const auto mask = std::uint64_t(std::uint32_t(format.mask));
    std::uint64_t raw = std::uint64_t(rawFromBytes(current, false));
    // Example: current bytes 00 05 with mask 0x02 switched on give 00 07; switched off with mask
    // 0x04 they give 00 01.
    raw = on ? (raw | mask) : (raw & ~mask);
    return accepted(bytesFromRaw(std::int64_t(raw), format.size), format, locale);
}

} // namespace orvo::values

/*
 * Types definition values and converts them to numbers. readsAsNumber checks text through parseHex
 * for hex and readsAsDecimal for decimal. valueToNumber turns text, booleans and numeric variants
 * into a double, and valueToLong, valueToInteger and valueToByte round that double half to even
 * and check the target range. Failures raise description errors: a type mismatch for what is no
 * number, an overflow for what is out of range.
 */
#include "meter_description/definition_value.h"

#include "meter_description/definition_text.h"
#include "meter_description/description_error.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>

namespace orvo {

namespace {

constexpr const char* Source = "definition value";

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

bool hasHexPrefix(QStringView text) {
    return text.size() >= 2 && text[0] == QLatin1Char('&') &&
           (text[1] == QLatin1Char('H') || text[1] == QLatin1Char('h'));
}

// "&H" + hex digits (already trimmed) as a 32-bit pattern; nothing when the
// digits are missing, invalid or need more than 32 bits.
std::optional<std::int32_t> parseHex(QStringView text) {
    // "&H" alone has no digits and is rejected.
    if (!hasHexPrefix(text) || text.size() == 2)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : text.sliced(2)) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
        // Checked after each digit, so the value never grows far past 32 bits; nine significant
        // digits such as "&H100000000" fail.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // Goes through uint32 to int32, so "&HFFFFFFFF" gives -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

qsizetype skipDigits(QStringView text, qsizetype i) {
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

bool readsAsDecimal(QStringView text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    const qsizetype intStart = i;
    i = skipDigits(text, i);
    // Digits on either side of the point count: ".5" and "5." read as numbers, "." and "+" do not.
    qsizetype digits = i - intStart;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        const qsizetype fracStart = ++i;
        i = skipDigits(text, i);
        digits += i - fracStart;
    }
    if (digits == 0)
        return false;
    // An exponent needs at least one digit: "1e" fails, "1e+3" reads.
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        const qsizetype expStart = i;
        i = skipDigits(text, i);
        if (i == expStart)
            return false;
    }
    return i == text.size();
}

double textToNumber(QStringView text) {
    const QStringView t = trimSpaces(text);
    if (const auto hex = parseHex(t))
        return *hex;
    if (!readsAsDecimal(t))
        description::raise(errnum::TypeMismatch, Source, QStringLiteral("Type mismatch"));
    // The C locale always takes a point as the decimal separator, whatever the system locale.
    return QLocale::c().toDouble(t);
}

double roundHalfEven(double value) {
    const double floor = std::floor(value);
    const double rest = value - floor;
    if (rest > 0.5)
        return floor + 1;
    if (rest < 0.5)
        return floor;
    // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is
    // -3 with rest 0.5, and fmod(-3, 2) is -1, so the result is -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

template <class T> T roundedInRange(const QVariant& value) {
    const double rounded = roundHalfEven(valueToNumber(value));
    // The test is negated so that NaN, which fails both comparisons, also raises. For a byte,
    // 255.5 rounds to 256 and overflows.
    if (!(rounded >= std::numeric_limits<T>::min() && rounded <= std::numeric_limits<T>::max()))
        description::raiseOverflow(Source);
    return static_cast<T>(rounded);
}

} // namespace

bool readsAsNumber(QStringView text) {
    const QStringView t = trimSpaces(text);
    return parseHex(t).has_value() || readsAsDecimal(t);
}

TypedValue typeDefinitionText(QStringView text) {
    TypedValue typed;
    typed.numeric = readsAsNumber(text);
    // Only an upper-case "&H" at the very start, before trimming, becomes an integer: "&h10" and "
    // &H10" read as numbers but stay text.
    if (typed.numeric && text.startsWith(u"&H") && text.size() > 2) {
        if (const auto hex = parseHex(trimSpaces(text))) {
            typed.data = *hex;
            return typed;
        }
    }
    typed.data = text.toString();
    return typed;
}

TypedValue typeDefinitionValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QString)
        return typeDefinitionText(value.toString());
    // Non-text variants keep their value, and numeric tells whether valueToNumber accepts them. An
    // empty variant converts to 0 but is not numeric.
    TypedValue typed{value, false};
    try {
        valueToNumber(value);
        typed.numeric = value.isValid();
    } catch (const Error&) {
        typed.numeric = false;
    }
    return typed;
}

double valueToNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Bool:
        // true converts to -1 and false to 0.
        return value.toBool() ? -1 : 0;
    case QMetaType::QString:
        return textToNumber(value.toString());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    // Any other variant type, such as a list or a byte array, is a type mismatch.
    default:
        description::raise(errnum::TypeMismatch, Source, QStringLiteral("Type mismatch"));
    }
}

std::int32_t valueToLong(const QVariant& value) {
    return roundedInRange<std::int32_t>(value);
}

std::int16_t valueToInteger(const QVariant& value) {
    return roundedInRange<std::int16_t>(value);
}

std::uint8_t valueToByte(const QVariant& value) {
    return roundedInRange<std::uint8_t>(value);
}

bool valueToBoolean(const QVariant& value) {
    // Text "0" gives false and "&H1" gives true; text that is no number raises.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return valueToNumber(value) != 0;
}

QString valueToText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Bool:
        // A boolean is spelled "True" or "False"; other types use QVariant's own string form, so
        // an int gives its decimal digits.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace orvo

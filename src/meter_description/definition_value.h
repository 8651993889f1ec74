#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>
#include <cstdint>

namespace orvo {

// A definition value is text, a 32-bit signed integer (written with "&H") or,
// for a lookup that found nothing, the boolean false.
struct TypedValue {
    QVariant data;
    bool numeric = false;
};

// Whether text reads as a number: optional blanks around it, then either an
// optional sign, decimal digits with an optional point, fraction and exponent,
// or "&H" / "&h" followed by hexadecimal digits of at most 32 bits.
bool readsAsNumber(QStringView text);

// Types an assigned value: text reading as a number that starts with "&H"
// (upper-case H) becomes its integer; all other text stays as it is. Hex
// digits are read as an unsigned 32-bit pattern, so "&H8000" to "&HFFFF" give
// 32768 to 65535 (memory addresses) and "&H80000000" and above are negative.
TypedValue typeDefinitionText(QStringView text);
TypedValue typeDefinitionValue(const QVariant& value);

// Conversions of the meter model. Decimal text is rounded to a whole number,
// halves to the even neighbour; false and an empty value give 0. A value that
// is no number raises orvo::Error 13, one outside the target's range 6.
double valueToNumber(const QVariant& value);
std::int32_t valueToLong(const QVariant& value);
std::int16_t valueToInteger(const QVariant& value);
std::uint8_t valueToByte(const QVariant& value);
bool valueToBoolean(const QVariant& value);

// A value read as text: an integer as its decimal digits, false as "False".
QString valueToText(const QVariant& value);

} // namespace orvo

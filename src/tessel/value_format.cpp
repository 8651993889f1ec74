/*
 * Turns the bytes read from the meter into the label text. valueText picks bit mode, hexadecimal
 * or the scaled decimal number. The decimal path converts the bytes to a 32-bit value and
 * sign-extends it for signed sizes below four bytes. It then multiplies by Mult in 64 bits,
 * divides by Div and adds Add, raising orvo::Error on overflow or a zero divisor.
 */
#include "tessel/value_format.h"

#include "platform/error.h"
#include "tessel/window_api.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace tessel {

namespace {

constexpr int DivisionByZero = 11;

[[noreturn]] void raise(int number, const QString& what) {
    throw orvo::Error(number, QStringLiteral("Tessel"), what);
}

// A signed four-byte value is two's complement in full; the byte helper only
// takes four bytes up to 7F FF FF FF.
std::int32_t bytesValue(const QByteArray& bytes, const ValueFormat& format) {
    if (format.isSigned && bytes.size() == 4 && static_cast<std::uint8_t>(bytes[0]) > 0x7F) {
        std::uint32_t raw = 0;
        for (const char c : bytes)
            raw = (raw << 8) | static_cast<std::uint8_t>(c);
        return static_cast<std::int32_t>(raw);
    }
    return BytesToLong(bytes);
}

QString hexText(const QByteArray& bytes) {
    QString text;
    for (const char c : bytes)
        text += LongToHex(static_cast<std::uint8_t>(c), 1);
    return text;
}

// The default text of a double: up to 15 significant digits, the user's
// decimal separator, no thousands separator.
QString numberText(double number) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(number, 'g', 15);
    return text.replace(QLatin1Char('e'), QLatin1Char('E'));
}

QString decimalText(std::int32_t value, const ValueFormat& format) {
    if (format.isSigned && value >= std::pow(256.0, format.size) / 2)
        value = ~(~value & createMask(format.size));
    const std::int64_t product = static_cast<std::int64_t>(value) * format.mult;
    if (product < std::numeric_limits<std::int32_t>::min() ||
        product > std::numeric_limits<std::int32_t>::max())
        raise(orvo::errnum::Overflow, QStringLiteral("Overflow"));
    if (format.div == 0)
        raise(DivisionByZero, QStringLiteral("Division by zero"));
    // Example: value 1000 with Mult 3, Div 10 and Add 5 gives 3000 / 10 + 5 = 305, shown as "305"
    // followed by the unit.
    const double number = static_cast<double>(product) / format.div + format.add;
    return numberText(number) + QLatin1Char(' ') + format.unit;
}

} // namespace

std::int32_t createMask(std::uint8_t size) {
    if (size == 0)
        raise(orvo::errnum::TypeMismatch, QStringLiteral("Type mismatch"));
    if (size > 4)
        raise(orvo::errnum::Overflow, QStringLiteral("Overflow"));
    // Size 2 shifts right by 16, giving 0xFFFF; size 4 keeps all 32 bits, which as a signed value
    // is -1.
    return static_cast<std::int32_t>(0xFFFFFFFFu >> (32 - 8 * size));
}

QString valueText(const QByteArray& bytes, const ValueFormat& format) {
    // Hex skips the conversion, so more than four bytes can still be shown in hexadecimal.
    const std::int32_t value = format.hex ? 0 : bytesValue(bytes, format);
    if (format.bitMode)
        return (value & format.mask) < 1 ? format.text0 : format.text1;
    if (format.hex)
        return hexText(bytes);
    return decimalText(value, format);
}

} // namespace tessel

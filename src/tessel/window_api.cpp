/*
 * Converts between big-endian byte strings of one to four bytes, whole numbers and upper-case
 * hexadecimal. LongToHex builds on LongToBytes, and every failure throws orvo::Error before any
 * result is made.
 */
#include "tessel/window_api.h"

#include "platform/error.h"

namespace tessel {

namespace {

[[noreturn]] void raise(int number, const char* what) {
    throw orvo::Error(number, QStringLiteral("Tessel.modWindowAPI"), QString::fromLatin1(what));
}

int autoSize(std::int32_t value) {
    // Returns the smallest byte count that holds the value; 0 and negative values fall through to
    // 4.
    if (value >= 1 && value <= 0xFF)
        return 1;
    if (value >= 0x100 && value <= 0xFFFF)
        return 2;
    if (value >= 0x10000 && value <= 0xFFFFFF)
        return 3;
    return 4;
}

} // namespace

std::int32_t BytesToLong(const QByteArray& bytes) {
    // At most four bytes, and a four-byte value must fit the signed range.
    if (bytes.size() > 4 || (bytes.size() == 4 && static_cast<std::uint8_t>(bytes[0]) > 0x7F))
        raise(orvo::errnum::Overflow, "Overflow");
    std::int32_t result = 0;
    for (const char c : bytes)
        result = result * 256 + static_cast<std::uint8_t>(c);
    return result;
}

QByteArray LongToBytes(std::int32_t value, std::uint8_t size) {
    const int n = size == AutoSize ? autoSize(value) : size;
    if (n < 1 || n > 4)
        raise(orvo::errnum::SubscriptOutOfRange, "Subscript out of range");
    if (value < 0)
        raise(orvo::errnum::Overflow, "Overflow");
    QByteArray bytes(n, '\0');
    auto rest = static_cast<std::uint32_t>(value);
    // Bytes are filled from the last one, so the lowest n bytes of the value are kept; 500 with
    // AutoSize becomes 01 F4.
    for (int i = n - 1; i >= 0; --i) {
        bytes[i] = static_cast<char>(rest & 0xFF);
        rest >>= 8;
    }
    return bytes;
}

QString LongToHex(std::int32_t value, std::uint8_t size) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const QByteArray bytes = LongToBytes(value, size);
    // Two digits per byte, high nibble first, so 500 auto-sized gives "01F4".
    QString text(bytes.size() * 2, QLatin1Char('0'));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        text[2 * i] = QLatin1Char(digits[b >> 4]);
        text[2 * i + 1] = QLatin1Char(digits[b & 0x0F]);
    }
    return text;
}

} // namespace tessel

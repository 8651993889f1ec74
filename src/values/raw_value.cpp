/*
 * Converts meter numbers between big-endian bytes and 64-bit integers, and gives the range that
 * each size can hold.
 */
#include "values/raw_value.h"

namespace orvo::values {

RawRange rawRange(int size, bool isSigned) {
    const std::int64_t span = std::int64_t(1) << (8 * size);
    if (isSigned)
        return {-span / 2, span / 2 - 1};
    return {0, span - 1};
}

std::int64_t rawFromBytes(const QByteArray& bytes, bool isSigned) {
    std::uint64_t raw = 0;
    for (const char c : bytes)
        raw = (raw << 8) | static_cast<std::uint8_t>(c);
    const int bits = 8 * int(bytes.size());
    // When the top bit is set the value wraps: FF FE read as signed is 0xFFFE - 0x10000 = -2.
    if (isSigned && bits > 0 && (raw >> (bits - 1)) & 1u)
        return std::int64_t(raw) - (std::int64_t(1) << bits);
    return std::int64_t(raw);
}

QByteArray bytesFromRaw(std::int64_t raw, int size) {
    QByteArray bytes(size, '\0');
    auto bits = static_cast<std::uint64_t>(raw);
    for (int i = size - 1; i >= 0; --i, bits >>= 8)
        bytes[i] = char(bits & 0xFF);
    return bytes;
}

QByteArray hexBytes(const QByteArray& bytes, char separator) {
    return bytes.toHex(separator).toUpper();
}

} // namespace orvo::values

#pragma once

#include <QByteArray>
#include <cstdint>

namespace orvo::values {

// A number in the meter is big-endian, 1 to 4 bytes, unsigned or two's
// complement.
inline constexpr int MaxNumberSize = 4;

struct RawRange {
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
};

// The whole numbers that size bytes hold.
RawRange rawRange(int size, bool isSigned);

// The number in the bytes (first byte most significant); 1 to 4 bytes.
std::int64_t rawFromBytes(const QByteArray& bytes, bool isSigned);

// The size bytes of a number inside rawRange(size, ...).
QByteArray bytesFromRaw(std::int64_t raw, int size);

// The bytes in upper-case hexadecimal: "01F4", or "01 F4" with a separator.
QByteArray hexBytes(const QByteArray& bytes, char separator = 0);

} // namespace orvo::values

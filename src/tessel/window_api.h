#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tessel {

// Tessel's own copy of the big-endian byte conversions, so that the plug-in
// links nothing of the host. Failures raise orvo::Error (overflow or out of
// range) and change nothing.

// Size argument that asks LongToBytes / LongToHex to choose the size.
inline constexpr std::uint8_t AutoSize = 255;

std::int32_t BytesToLong(const QByteArray& bytes);
QByteArray LongToBytes(std::int32_t value, std::uint8_t size);
QString LongToHex(std::int32_t value, std::uint8_t size);

} // namespace tessel

#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>

namespace tessel {

// Conversions of the self-describing values that the meter description hands
// to the plug-in (text, numbers, flags). A value that is no number, or lies
// outside the target's range, raises orvo::Error (type mismatch or overflow).
// Numbers are rounded to the nearest whole number, halves to the even one.

QString toText(const QVariant& value);
// A number counts as true when it is not 0; texts "True" / "False" or a
// number written as text are accepted too.
bool toBool(const QVariant& value);
std::int16_t toInt16(const QVariant& value);
std::int32_t toInt32(const QVariant& value);
std::uint8_t toByte(const QVariant& value);

} // namespace tessel

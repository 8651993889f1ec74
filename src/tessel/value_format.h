#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tessel {

// How a variable is shown, as its definition row describes it.
struct ValueFormat {
    std::uint8_t size = 0;
    bool isSigned = false;
    bool hex = false;
    bool bitMode = false;
    QString unit;
    std::int32_t add = 0;
    std::int32_t div = 0;
    std::int32_t mult = 0;
    std::int32_t mask = 0;
    QString text0;
    QString text1;
};

// The number whose lowest 8 x size bits are set (size 1 to 4); other sizes
// raise orvo::Error.
std::int32_t createMask(std::uint8_t size);

// The label text for the bytes read: one of the bit texts, the bytes in
// hexadecimal, or the scaled decimal number with its unit. Raises orvo::Error
// when the bytes do not fit a number or the scaling overflows or divides by 0.
QString valueText(const QByteArray& bytes, const ValueFormat& format);

} // namespace tessel

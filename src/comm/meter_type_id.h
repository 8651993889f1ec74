#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace orvo {

// What a meter says it is: the type number (three bytes) and the memory map
// (one byte), at RAM 44 to 47 of a meter and EEPROM 12 to 15 of a set file.
struct MeterTypeId {
    qint32 typeNumber = 0;
    int memMapNumber = 0;

    // The four bytes in the meter's order; nothing when fewer are given.
    static std::optional<MeterTypeId> fromBytes(const QByteArray& bytes);
    bool operator==(const MeterTypeId&) const = default;
};

} // namespace orvo

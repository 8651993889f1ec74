#pragma once

#include <QString>
#include <cstdint>

namespace orvo {

class clsDefinitionFile;
class clsDefinitionTableRow;

// Where a memory-map variable lives in the meter's memory.
struct MemoryLocation {
    QString name;
    std::int32_t address = 0;
    std::uint8_t size = 0; // bytes
    bool isSigned = false;
    bool ram = false; // true: RAM, false: EEPROM

    bool operator==(const MemoryLocation&) const = default;
};

// Reads a row of the table "MemMap": the fields "Name" (as text), "Address",
// "Size" (0 to 255), "Signed" and "Ram". A missing field or one that does not
// convert raises orvo::Error.
MemoryLocation memoryLocationFromRow(const clsDefinitionTableRow& row);

// What a person calls the memory at address: the name of the variable of the
// table "MemMap" that holds it (one starting there first), else "EEPROM
// 0x0700" or "RAM 0x0010". Rows that do not convert are passed over.
QString nameOfAddress(const clsDefinitionFile* memMap, std::int32_t address, bool ram);

// Raises orvo::Error naming the row when an "Address" of the table "MemMap"
// is no address a meter has (a two-byte address: 0 to &HFFFF).
void requireMemMapAddresses(const clsDefinitionFile& memMap);

} // namespace orvo

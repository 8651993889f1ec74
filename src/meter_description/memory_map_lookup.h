#pragma once

#include "meter_description/defintion_file_loader.h"
#include "meter_description/memory_location.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvo {

class clsDefinitionFile;

// The memory map of one meter type without the meter model and without any
// message: for the simulated meter, tools and tests. Loads
// Type<typeNumber>.def and MemMap<memMapNumber>.def from definitionsFolder,
// each falling back to its standard file as the program does.
class MemoryMapLookup {
public:
    MemoryMapLookup(const QString& definitionsFolder, std::int32_t typeNumber,
                    std::int32_t memMapNumber,
                    DefinitionStorage storage = DefinitionStorage::FollowRun);
    ~MemoryMapLookup();

    // False when a Type or MemMap file could not be read, standard file included.
    bool isLoaded() const { return m_loaded; }
    // "RAMSize" and "EEPROMSize" of the Type file; 0 when absent.
    std::int32_t ramSize() const;
    std::int32_t eepromSize() const;

    // The row of the table "MemMap" named memMapName; nothing when there is
    // none. A row whose columns are missing or do not convert raises orvo::Error.
    std::optional<MemoryLocation> find(const QString& memMapName) const;
    // Every row of the table "MemMap", in file order.
    std::vector<MemoryLocation> all() const;

private:
    std::shared_ptr<clsDefinitionFile> m_typeFile;
    std::shared_ptr<clsDefinitionFile> m_memMapFile;
    bool m_loaded = false;
};

// One name, one call: the location of memMapName for the meter that reports
// typeNumber and memMapNumber (RAM 44 to 47). Files are read scrambled or
// plain as IsReleaseRun says.
std::optional<MemoryLocation> resolveMemMapName(const QString& definitionsFolder,
                                                std::int32_t typeNumber, std::int32_t memMapNumber,
                                                const QString& memMapName);

} // namespace orvo

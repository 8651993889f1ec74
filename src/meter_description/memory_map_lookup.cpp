/*
 * Builds a memory-map view of one meter type without the meter model. The constructor loads the
 * Type and MemMap files through quiet loaders, each falling back to its standard file, and folds
 * both outcomes into one loaded flag. The queries then read those two files directly.
 * resolveMemMapName wraps the whole sequence for a single name.
 */
#include "meter_description/memory_map_lookup.h"

#include "meter_description/definition_file.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_value.h"
#include "platform/paths.h"

namespace orvo {

namespace {

const QString MemMapTable = QStringLiteral("MemMap");

std::shared_ptr<clsDefinitionFile> loadQuietly(const QString& folder, const QString& kind,
                                               std::int32_t number, DefinitionStorage storage,
                                               bool* loaded) {
    // The loader is local: only its shared file outlives the call, kept alive by the returned
    // pointer.
    clsDefintionFileLoader loader;
    loader.setQuiet(true);
    loader.setStorage(storage);
    loader.setFileName(
        platform::resolvePath(folder, kind + QString::number(number) + QStringLiteral(".def")));
    loader.setStdFileName(platform::resolvePath(folder, kind + QStringLiteral("Std.def")));
    loader.LoadFile();
    *loaded = *loaded && !loader.failed();
    return loader.definitionFile();
}

} // namespace

MemoryMapLookup::MemoryMapLookup(const QString& definitionsFolder, std::int32_t typeNumber,
                                 std::int32_t memMapNumber, DefinitionStorage storage) {
    m_loaded = true;
    m_typeFile =
        loadQuietly(definitionsFolder, QStringLiteral("Type"), typeNumber, storage, &m_loaded);
    m_memMapFile =
        loadQuietly(definitionsFolder, QStringLiteral("MemMap"), memMapNumber, storage, &m_loaded);
}

MemoryMapLookup::~MemoryMapLookup() = default;

std::int32_t MemoryMapLookup::ramSize() const {
    return valueToLong(m_typeFile->getValue(QStringLiteral("RAMSize")));
}

std::int32_t MemoryMapLookup::eepromSize() const {
    return valueToLong(m_typeFile->getValue(QStringLiteral("EEPROMSize")));
}

std::optional<MemoryLocation> MemoryMapLookup::find(const QString& memMapName) const {
    const auto table = m_memMapFile->table(MemMapTable);
    const auto row = table ? table->row(memMapName) : nullptr;
    if (!row)
        return std::nullopt;
    return memoryLocationFromRow(*row);
}

std::vector<MemoryLocation> MemoryMapLookup::all() const {
    std::vector<MemoryLocation> locations;
    const auto table = m_memMapFile->table(MemMapTable);
    for (qsizetype i = 0; table && i < table->rowCount(); ++i)
        locations.push_back(memoryLocationFromRow(*table->rowAt(i)));
    return locations;
}

std::optional<MemoryLocation> resolveMemMapName(const QString& definitionsFolder,
                                                std::int32_t typeNumber, std::int32_t memMapNumber,
                                                const QString& memMapName) {
    // Uses the default FollowRun storage, so release and development builds read the files
    // differently.
    return MemoryMapLookup(definitionsFolder, typeNumber, memMapNumber).find(memMapName);
}

} // namespace orvo

/*
 * Loads a simulated meter profile through a resolver that maps memory-map names to meter
 * locations, keeping one cached MemoryMapLookup per pair of meter type and memory map.
 */
#include "pontis/simulated_meter/profile_resolver.h"

#include "meter_description/memory_map_lookup.h"
#include "meter_description/window_api.h"
#include "platform/paths.h"

#include <map>
#include <memory>

namespace orvo {

namespace {

constexpr int IdentificationAddress = 44;

} // namespace

QString programDefinitionsFolder() {
    return platform::resolvePath(platform::programFolder(), QStringLiteral("Definitions"));
}

void loadProfileWithDefinitions(SimulatedMeter& meter, const QString& profilePath,
                                const QString& definitionsFolder) {
    std::map<std::pair<std::int32_t, std::int32_t>, std::unique_ptr<MemoryMapLookup>> lookups;
    const SimulatedMeter::Resolver resolver =
        [&](const QString& name) -> std::optional<SimulatedMeter::Location> {
        const QByteArray id = meter.ram().mid(IdentificationAddress, 4);
        // Fewer than four bytes at RAM 44 means no identification, so the name stays unresolved.
        if (id.size() < 4)
            return std::nullopt;
        const std::pair key{BytesToLong(id.left(3)), std::int32_t(std::uint8_t(id[3]))};
        // Keyed on the value BytesToLong gives for the first three bytes and on the fourth byte
        // unsigned, so each pair's definitions load once per call.
        auto& lookup = lookups[key];
        if (!lookup)
            lookup = std::make_unique<MemoryMapLookup>(definitionsFolder, key.first, key.second);
        const std::optional<MemoryLocation> found = lookup->find(name);
        // Sizes outside 1 to 4 bytes resolve to null, like unknown names.
        if (!found || found->size < 1 || found->size > 4)
            return std::nullopt;
        return SimulatedMeter::Location{found->ram, found->address, found->size, found->isSigned};
    };
    meter.loadProfile(profilePath, resolver);
}

} // namespace orvo

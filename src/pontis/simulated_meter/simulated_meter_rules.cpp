// The simulated meter's rules between its memory cells: settings that show
// in live values, and values the meter keeps within limits.
#include "pontis/simulated_meter/simulated_meter.h"

#include <algorithm>

namespace orvo {

// Bytes are read most significant first. For example, two signed bytes FF FE give raw 0xFFFE; bit
// 15 is set, so the result is 65534 - 65536 = -2. A location outside the image reads as 0.
std::int64_t SimulatedMeter::valueAt(const Location& where) const {
    const QByteArray& memory = where.ram ? m_ram : m_eeprom;
    if (where.address < 0 || where.address + where.size > memory.size())
        return 0;
    std::uint64_t raw = 0;
    for (int i = 0; i < where.size; ++i)
        raw = (raw << 8) | static_cast<std::uint8_t>(memory[where.address + i]);
    const int bits = 8 * where.size;
    if (where.isSigned && (raw >> (bits - 1)) & 1u)
        return static_cast<std::int64_t>(raw) - (std::int64_t(1) << bits);
    return static_cast<std::int64_t>(raw);
}

// Stores the low SIZE bytes, most significant first, so a value too wide is cut: 300 in one byte
// stores 0x2C. The write goes through poke().
void SimulatedMeter::storeAt(const Location& where, std::int64_t value) {
    QByteArray bytes(where.size, '\0');
    auto raw = static_cast<std::uint64_t>(value);
    for (int i = where.size - 1; i >= 0; --i, raw >>= 8)
        bytes[i] = static_cast<char>(raw & 0xFF);
    poke(where.ram, where.address, bytes);
}

void SimulatedMeter::addBitLink(const BitLink& link) {
    m_links.push_back(link);
    applyBitLinks();
}

void SimulatedMeter::addLimit(const Limit& limit) {
    m_limits.push_back(limit);
    // Applying at once clamps a value already in memory when the limit is added.
    applyLimits(limit.where.ram, limit.where.address, limit.where.size);
}

void SimulatedMeter::applyBitLinks() {
    // Links run in list order, each reading memory as the previous links left it. A link whose
    // source a later link changes therefore sees the old value until the next pass. Copy sets or
    // clears the mask bits; gate only ever clears them.
    for (const BitLink& link : m_links) {
        const auto source = static_cast<std::uint64_t>(valueAt(link.source));
        auto target = static_cast<std::uint64_t>(valueAt(link.target));
        const bool sourceSet = (source & link.sourceMask) != 0;
        if (link.copy)
            target = sourceSet ? (target | link.mask) : (target & ~std::uint64_t(link.mask));
        else if (!sourceSet)
            target &= ~std::uint64_t(link.mask);
        storeAt(link.target, static_cast<std::int64_t>(target));
    }
}

// A write that touched a limited value leaves the nearest allowed value.
void SimulatedMeter::applyLimits(bool ram, std::int32_t address, std::int32_t length) {
    for (const Limit& limit : m_limits) {
        const Location& at = limit.where;
        // Skips limits that do not overlap the written span [address, address + length). A write
        // at 10 of two bytes does reach a limit at 11.
        if (at.ram != ram || at.address >= address + length || address >= at.address + at.size)
            continue;
        // Clamping uses the location's signedness, so a signed byte FF reads as -1 against the
        // bounds.
        storeAt(at, std::clamp(valueAt(at), limit.min, limit.max));
    }
}

} // namespace orvo

/*
 * Splits four meter bytes into a three-byte type number and a one-byte memory map number.
 */
#include "comm/meter_type_id.h"

#include "meter_description/window_api.h"

namespace orvo {

std::optional<MeterTypeId> MeterTypeId::fromBytes(const QByteArray& bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    return MeterTypeId{BytesToLong(bytes.left(3)), static_cast<quint8>(bytes[3])};
}

} // namespace orvo

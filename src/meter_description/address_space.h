#pragma once

#include <QtGlobal>

namespace orvo {

// Addresses reach a meter as two bytes: no memory of a meter is larger than
// this, and no request's range ends beyond it.
inline constexpr qint32 MeterAddressSpace = 65536;

// The read cycle reads a meter's memory in pages of this many bytes; page p
// starts at address 16 x p.
inline constexpr qint32 MeterPageSize = 16;

} // namespace orvo

#pragma once

#include <QtGlobal>

namespace orvo {

// Addresses reach a meter as two bytes: no memory of a meter is larger than
// this, and no request's range ends beyond it.
inline constexpr qint32 MeterAddressSpace = 65536;

} // namespace orvo

#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace orvo::platform {

// Converts an argument of a call by name to the member's parameter type. A
// whole-number parameter takes a number, or text holding one, rounded to the
// nearest whole number with halves to the even neighbour; one outside the
// parameter's range raises orvo::Error 6 (overflow) instead of wrapping.
// Anything else converts as QVariant does; what cannot be converted raises
// orvo::Error 13 (type mismatch).
QVariant convertArgument(const QVariant& value, QMetaType type, const QString& member);

} // namespace orvo::platform

/*
 * Turns plug-in list text into a qint16 by parsing it as a double, rounding, then range-checking,
 * and raises orvo::Error with a type-mismatch or overflow number.
 */
#include "plugin_host/int16_text.h"

#include "platform/error.h"

#include <cmath>
#include <limits>

namespace orvo {

qint16 int16FromText(const QString& text) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw Error(errnum::TypeMismatch, QStringLiteral("clsPluginHandler"),
                    QStringLiteral("Type mismatch: ") + text);
    // For example, 2.5 gives 2, 3.5 gives 4, and -32768.4 gives -32768.
    const double rounded = std::nearbyint(number); // ties to even
    // The check runs on the rounded value: 32767.4 passes, but 32767.5 rounds to 32768 and raises
    // Overflow.
    if (rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max())
        throw Error(errnum::Overflow, QStringLiteral("clsPluginHandler"),
                    QStringLiteral("Overflow: ") + text);
    return static_cast<qint16>(rounded);
}

} // namespace orvo

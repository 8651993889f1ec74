/*
 * Returns the build's version text, fixed at compile time by the ORVO_VERSION macro.
 */
#include "platform/program_version.h"

namespace orvo::platform {

QString programVersion() {
    return QStringLiteral(ORVO_VERSION);
}

} // namespace orvo::platform

#pragma once

#include <QString>

namespace orvo::platform {

// The version of this build of ORVO ("0.1"), the project's own: what About
// shows and what the programs answer to --version.
QString programVersion();

} // namespace orvo::platform

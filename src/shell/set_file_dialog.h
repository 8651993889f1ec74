#pragma once

#include "shell/desktop_services.h"

#include <QString>
#include <optional>

namespace orvo {

// The set-file dialog of the File menu's commands: it opens where set files
// were last saved or uploaded from, never in the program folder, and the
// folder chosen is remembered for the next time. Nothing when cancelled.
std::optional<QString> askForSetFile(FileDialogRequest::Kind kind, const QString& title);

} // namespace orvo

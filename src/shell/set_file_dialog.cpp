/*
 * Opens the desktop's file dialog on .set files in the folder remembered for the "setfiles" kind,
 * and remembers the chosen path for the next dialog.
 */
#include "shell/set_file_dialog.h"

#include "platform/user_choices.h"

namespace orvo {

namespace {

const QString SetFileFilter = QStringLiteral("Norvane Zentor Setfile (*.set)|*.set");
constexpr int SetFileDialogFlags = 4108;
const QString SetFileKind = QStringLiteral("setfiles");

} // namespace

std::optional<QString> askForSetFile(FileDialogRequest::Kind kind, const QString& title) {
    const auto path = DesktopServices::instance().fileDialog(
        FileDialogRequest{kind, title, SetFileFilter, 1, SetFileDialogFlags,
                          platform::UserChoices::folderFor(SetFileKind)});
    // Only a chosen path is remembered: a cancelled dialog leaves the remembered folder as it was.
    if (path)
        platform::UserChoices::rememberFile(SetFileKind, *path);
    return path;
}

} // namespace orvo

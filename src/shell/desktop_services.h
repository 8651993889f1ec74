#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace orvo {

// What a file dialog is asked to do.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    QString filter;      // "Name (*.ext)|*.ext"
    int filterIndex = 1; // counted from 1
    int flags = 0;       // 4 no read-only box, 8 keep the current folder, 4096 file must exist
    QString folder;      // where the dialog opens
};

// The outside-world services of the main window, replaceable by recorders in
// tests: the file dialog and opening a document or address in the desktop.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> fileDialog(const FileDialogRequest& request);
    virtual bool shellOpen(const QUrl& url);

    static DesktopServices& instance();
    static void install(DesktopServices* services); // null: the real desktop
};

// Turns "Name (*.ext)|*.ext|Other|*.o" into Qt's "Name (*.ext);;Other (*.o)".
QString qtFilter(const QString& filter);
// The ending of the first filter's first pattern ("ext"), without wildcards.
QString firstSuffix(const QString& filter);

} // namespace orvo

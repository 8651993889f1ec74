#pragma once

#include "shell/desktop_services.h"
#include "support/message_recorder.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <deque>

namespace orvo::test {

// Records file dialogs and shell opens; a dialog answers with the next path
// queued, or as cancelled; an open succeeds unless told otherwise (a desktop
// without a browser).
class DesktopRecorder : public DesktopServices {
public:
    DesktopRecorder() { DesktopServices::install(this); }
    ~DesktopRecorder() override { DesktopServices::install(nullptr); }

    std::optional<QString> fileDialog(const FileDialogRequest& request) override {
        dialogs.push_back(request);
        if (paths.empty())
            return std::nullopt;
        const QString path = paths.front();
        paths.pop_front();
        return path;
    }
    bool shellOpen(const QUrl& url) override {
        opened.push_back(url);
        return opens;
    }

    QList<FileDialogRequest> dialogs;
    std::deque<QString> paths;
    QList<QUrl> opened;
    bool opens = true;
};

} // namespace orvo::test

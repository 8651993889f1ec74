#pragma once

#include "platform/message_box.h"
#include "shell/desktop_services.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <deque>

namespace orvo::test {

// Records every message the program shows and answers questions from a
// queue (No when the queue is empty).
class MessageRecorder : public platform::MessageBoxService {
public:
    struct Shown {
        QString text;
        QString title;
        platform::MessageButtons buttons;
        platform::MessageIcon icon;
    };
    MessageRecorder() { platform::setMessageBoxService(this); }
    ~MessageRecorder() override { platform::setMessageBoxService(nullptr); }

    platform::MessageResult show(const QString& text, const QString& title,
                                 platform::MessageButtons buttons,
                                 platform::MessageIcon icon) override {
        shown.push_back({text, title, buttons, icon});
        if (onShow)
            onShow();
        if (buttons == platform::MessageButtons::Ok)
            return platform::MessageResult::Ok;
        if (answers.empty())
            return platform::MessageResult::No;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QStringList texts() const {
        QStringList t;
        for (const Shown& s : shown)
            t << s.text;
        return t;
    }

    QList<Shown> shown;
    std::deque<platform::MessageResult> answers;
    std::function<void()> onShow;
};

// Records file dialogs and shell opens; a dialog answers with the next path
// queued, or as cancelled.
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
        return true;
    }

    QList<FileDialogRequest> dialogs;
    std::deque<QString> paths;
    QList<QUrl> opened;
};

} // namespace orvo::test

/*
 * Installs itself as the program's message box service for its lifetime, so each call to show is
 * kept in shown, in order, and answered without a window. A box offering only Ok is answered Ok
 * and leaves the answer queue untouched. Any other box takes the next queued answer, or No when
 * none is left.
 */
#pragma once

#include "platform/message_box.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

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
        // onShow runs after the message is recorded and before the answer is taken, so it may
        // inspect shown or queue the answer.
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

} // namespace orvo::test

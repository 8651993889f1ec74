#pragma once

#include "platform/message_box.h"

#include <QStringList>

namespace orvo::cli {

// The window's library code tells the user through message boxes; here those
// texts are kept so that the command can end with them on standard error.
// A question is answered No: nothing irreversible happens unasked.
class MessageRecorder : public platform::MessageBoxService {
public:
    MessageRecorder() { platform::setMessageBoxService(this); }
    ~MessageRecorder() override { platform::setMessageBoxService(nullptr); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    platform::MessageResult show(const QString& text, const QString&, platform::MessageButtons,
                                 platform::MessageIcon) override {
        m_texts << text;
        return platform::MessageResult::No;
    }

    // The texts shown since the last take.
    QStringList take() { return std::exchange(m_texts, {}); }

private:
    QStringList m_texts;
};

} // namespace orvo::cli

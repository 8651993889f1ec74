#pragma once

#include "platform/message_box.h"

#include <QStringList>

namespace orvo::platform {

// Takes the place of message boxes where nobody sits at the screen (the
// command line, the soak): keeps each text a person would have been shown,
// presses OK on a message and answers a question No, so that nothing
// irreversible happens unasked. Installed for its lifetime.
class RecordedMessages : public MessageBoxService {
public:
    RecordedMessages();
    ~RecordedMessages() override;
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    MessageResult show(const QString& text, const QString& title, MessageButtons buttons,
                       MessageIcon icon) override;

    const QStringList& texts() const { return m_texts; }
    // The texts shown since the last take.
    QStringList take();

private:
    QStringList m_texts;
};

} // namespace orvo::platform

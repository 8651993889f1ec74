#pragma once

#include "platform/message_box.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QThread>
#include <mutex>

namespace orvo::platform {

// Takes the place of message boxes where nobody sits at the screen (the
// command line, the soak): keeps each text a person would have been shown,
// presses OK on a message and answers a question No, so that nothing
// irreversible happens unasked. Installed for its lifetime. orvo-cli reaches
// several meters at once, each on a thread of its own: each thread takes the
// texts it was shown.
class RecordedMessages : public MessageBoxService {
public:
    RecordedMessages();
    ~RecordedMessages() override;
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    MessageResult show(const QString& text, const QString& title, MessageButtons buttons,
                       MessageIcon icon) override;

    // The texts shown and not yet taken, from any thread.
    QStringList texts() const;
    // The texts shown on the calling thread since its last take.
    QStringList take();

private:
    mutable std::mutex m_mutex;
    QList<QPair<Qt::HANDLE, QString>> m_untaken; // by the thread it was shown on
};

} // namespace orvo::platform

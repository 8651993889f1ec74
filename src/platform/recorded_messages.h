#pragma once

#include "platform/message_box.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QThread>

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

    // Every text shown, from any thread.
    QStringList texts() const;
    // The texts shown on the calling thread since its last take.
    QStringList take();

private:
    mutable QMutex m_mutex;
    QStringList m_texts;
    QHash<Qt::HANDLE, QStringList> m_untaken;
};

} // namespace orvo::platform

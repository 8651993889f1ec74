#include "platform/recorded_messages.h"

#include <utility>

namespace orvo::platform {

RecordedMessages::RecordedMessages() {
    setMessageBoxService(this);
}

RecordedMessages::~RecordedMessages() {
    setMessageBoxService(nullptr);
}

MessageResult RecordedMessages::show(const QString& text, const QString&, MessageButtons buttons,
                                     MessageIcon) {
    m_texts << text;
    return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::No;
}

QStringList RecordedMessages::take() {
    return std::exchange(m_texts, {});
}

} // namespace orvo::platform

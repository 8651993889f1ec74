#include "platform/recorded_messages.h"

namespace orvo::platform {

RecordedMessages::RecordedMessages() {
    setMessageBoxService(this);
}

RecordedMessages::~RecordedMessages() {
    setMessageBoxService(nullptr);
}

MessageResult RecordedMessages::show(const QString& text, const QString&, MessageButtons buttons,
                                     MessageIcon) {
    const QMutexLocker lock(&m_mutex);
    m_texts << text;
    m_untaken[QThread::currentThreadId()] << text;
    return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::No;
}

QStringList RecordedMessages::texts() const {
    const QMutexLocker lock(&m_mutex);
    return m_texts;
}

QStringList RecordedMessages::take() {
    const QMutexLocker lock(&m_mutex);
    return m_untaken.take(QThread::currentThreadId());
}

} // namespace orvo::platform

/*
 * Records message-box texts instead of showing them, keyed by the thread that showed them. The
 * constructor installs the object as the message-box service and the destructor removes it again.
 * show appends under the mutex, texts reads every entry, and take hands a thread back only its own
 * texts, leaving other threads' entries for their own take.
 */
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
    const std::lock_guard lock(m_mutex);
    m_untaken.append({QThread::currentThreadId(), text});
    // Only a plain Ok box is answered Ok; every other button set gets No.
    return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::No;
}

QStringList RecordedMessages::texts() const {
    const std::lock_guard lock(m_mutex);
    QStringList texts;
    for (const auto& [thread, text] : m_untaken)
        texts << text;
    return texts;
}

QStringList RecordedMessages::take() {
    const std::lock_guard lock(m_mutex);
    const Qt::HANDLE thread = QThread::currentThreadId();
    QStringList taken;
    // Collects this thread's texts in the order shown and removes them in the same pass; other
    // threads' entries keep their order.
    m_untaken.removeIf([&](const QPair<Qt::HANDLE, QString>& shown) {
        if (shown.first != thread)
            return false;
        taken << shown.second;
        return true;
    });
    return taken;
}

} // namespace orvo::platform

#include "comm/queued_write.h"

#include "platform/late_binding.h"

#include <QVariantList>

namespace orvo {

clsQueuedWrite::clsQueuedWrite(qint32 address, const QByteArray& data, bool ram, QObject* owner)
    : m_address(address), m_data(data), m_ram(ram), m_owner(owner) {}

void clsQueuedWrite::NotifyOwner() {
    m_isDone = true;
    if (QObject* owner = m_owner.data()) {
        QVariantList args{QVariant(m_address)};
        platform::invoke(owner, QStringLiteral("WriteIsDone"), args);
    }
}

} // namespace orvo

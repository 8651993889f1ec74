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

bool clsQueuedWrite::CountFailure(const QString& reason) {
    if (++m_failedCycles < MaxFailedCycles)
        return false;
    m_givenUp = true;
    QObject* owner = m_owner.data();
    if (owner && platform::hasMember(platform::fromObject(owner), QStringLiteral("WriteFailed"))) {
        QVariantList args{QVariant(m_address), reason};
        platform::invoke(owner, QStringLiteral("WriteFailed"), args);
    }
    return true;
}

} // namespace orvo

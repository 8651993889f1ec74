/*
 * Holds one queued write's target and bytes, and tracks its outcome and its failed cycles. It
 * reports how the write ended by calling members of its owner by name. NotifyOwner and fail set
 * the outcome before they call out. noteAttempt must see each attempt's reply so that fail can
 * choose Unknown over Failed.
 */
#include "comm/queued_write.h"

#include "platform/late_binding.h"
#include "pontis/link/pontis_reply.h"

#include <QVariantList>

namespace orvo {

clsQueuedWrite::clsQueuedWrite(qint32 address, const QByteArray& data, bool ram, QObject* owner)
    : m_address(address), m_data(data), m_ram(ram), m_owner(owner) {}

void clsQueuedWrite::NotifyOwner() {
    m_outcome = Outcome::Done;
    if (QObject* owner = m_owner.data()) {
        QVariantList args{QVariant(m_address)};
        platform::invoke(owner, QStringLiteral("WriteIsDone"), args);
    }
}

void clsQueuedWrite::noteAttempt(const PontisReply& reply) {
    if (reply.NoAnswer())
        m_answerMissed = true;
}

bool clsQueuedWrite::CountFailure() {
    // The second failed cycle returns true, and every call after it also returns true.
    return ++m_failedCycles >= MaxFailedCycles;
}

QString clsQueuedWrite::ownerReason(const QString& reason) const {
    return m_answerMissed ? platform::OutcomeUnknownPrefix + reason : reason;
}

void clsQueuedWrite::fail(const QString& reason) {
    // A write that is already done or has ended is not reported twice.
    if (!pending())
        return;
    m_outcome = m_answerMissed ? Outcome::Unknown : Outcome::Failed;
    QObject* owner = m_owner.data();
    // The owner is called only when it has a WriteFailed member; the outcome is set either way.
    if (owner && platform::hasMember(platform::fromObject(owner), QStringLiteral("WriteFailed"))) {
        QVariantList args{QVariant(m_address), ownerReason(reason)};
        platform::invoke(owner, QStringLiteral("WriteFailed"), args);
    }
}

QString clsQueuedWrite::describe() const {
    QString bytes = QString::fromLatin1(m_data.left(LoggedBytes).toHex(' ').toUpper());
    if (m_data.size() > LoggedBytes)
        bytes += QStringLiteral(" …");
    return QStringLiteral("%1 address %2 (%3 bytes: %4)")
        .arg(m_ram ? QStringLiteral("RAM") : QStringLiteral("EEPROM"))
        .arg(m_address)
        .arg(m_data.size())
        .arg(bytes);
}

} // namespace orvo

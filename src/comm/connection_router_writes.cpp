// The connection router: how queued writes end when they cannot be made.
#include "comm/connection_router.h"

#include "comm/registrant_call.h"
#include "platform/main_log.h"

namespace orvo {

std::vector<clsQueuedWrite> clsConnectionRouter::pendingWrites() const {
    std::vector<clsQueuedWrite> pending;
    for (const std::shared_ptr<clsQueuedWrite>& write : m_writes)
        if (write->pending())
            pending.push_back(*write);
    return pending;
}

void clsConnectionRouter::endQueuedWrites(const QString& reason) {
    whenIdle([this, reason] { endPendingWrites(reason); });
}

void clsConnectionRouter::logWriteEnd(const clsQueuedWrite& write, const QString& how,
                                      const QString& reason) const {
    if (!m_log)
        return;
    const QString outcome = write.answerMissed()
                                ? QStringLiteral("outcome unknown (sent, no answer)")
                                : QStringLiteral("failed");
    m_log->append(QStringLiteral("Queued write to %1 %2, %3: %4")
                      .arg(write.describe(), outcome, how, reason));
}

// The queue is taken out first: an owner may queue again while it is told,
// and that write belongs to what comes next.
void clsConnectionRouter::endPendingWrites(const QString& reason) {
    std::vector<std::shared_ptr<clsQueuedWrite>> writes;
    writes.swap(m_writes);
    emptyWriteQueue();
    for (const std::shared_ptr<clsQueuedWrite>& write : writes) {
        if (!write->pending())
            continue;
        logWriteEnd(*write, QStringLiteral("ended unconfirmed"), reason);
        // The connection ends either way; the next owner is still told.
        const auto raised = registrants::errorOf([&] { write->fail(reason); });
        if (raised && m_log)
            m_log->append(registrants::raisedText(QStringLiteral("WriteFailed"),
                                                  registrants::name(write->Owner()), *raised));
    }
}

} // namespace orvo

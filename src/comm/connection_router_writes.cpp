// The connection router: how queued writes end when they cannot be made.
#include "comm/connection_router.h"

#include "platform/error.h"
#include "platform/main_log.h"

namespace orvo {

namespace {

QString ownerName(const QObject* owner) {
    if (!owner)
        return QStringLiteral("a registrant that is gone");
    const QString name = owner->objectName();
    return name.isEmpty() ? QString::fromLatin1(owner->metaObject()->className()) : name;
}

} // namespace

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
        QString raised;
        try {
            write->fail(reason);
        } catch (const Error& e) {
            raised = e.description();
        } catch (const std::exception& e) {
            raised = QString::fromLocal8Bit(e.what());
        } catch (...) {
            raised = QStringLiteral("an unknown error");
        }
        // The connection ends either way; the next owner is still told.
        if (!raised.isEmpty() && m_log)
            m_log->append(QStringLiteral("WriteFailed of %1 raised an error: %2")
                              .arg(ownerName(write->Owner()), raised));
    }
}

} // namespace orvo

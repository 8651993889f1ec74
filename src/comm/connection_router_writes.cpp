// The connection router: the read cycle's write phase, and how queued writes
// end when they cannot be made.
#include "comm/connection_router.h"

#include "platform/main_log.h"

namespace orvo {

// Done writes neither count nor end the phase: at the limit they would
// otherwise starve, or be emptied with, the pending writes behind them.
clsConnectionRouter::LinkJob clsConnectionRouter::nextQueuedWrite(Cycle& cycle) {
    if (!stopAsking(cycle)) {
        cycle.write = m_writes.nextPending(cycle.index);
        if (cycle.write) {
            cycle.pendingSeen = true;
            return writeJob(*cycle.write);
        }
        if (!cycle.pendingSeen)
            m_writes.empty();
    }
    cycle.phase = Cycle::Phase::Tidy;
    return {};
}

clsConnectionRouter::LinkJob clsConnectionRouter::writeJob(const clsQueuedWrite& write) const {
    const qint32 address = write.Address();
    const QByteArray data = write.data();
    const bool ram = write.RAM();
    // Its range reaches the link as two bytes; the address is never negative
    // (refused when queued).
    if (qint64(address) + data.size() > AddressSpace) {
        const PontisReply refused = rangeRefusal(address, data.size());
        return [refused](PontisLink*) { return LinkOutcome{refused, {}, {}}; };
    }
    return [address, data, ram](PontisLink* link) {
        return link ? writeWithRetries(*link, address, data, ram) : closedLink();
    };
}

void clsConnectionRouter::queuedWriteMade(Cycle& cycle, const LinkOutcome& outcome) {
    const std::shared_ptr<clsQueuedWrite> write = std::move(cycle.write);
    for (const PontisReply& attempt : outcome.attempts)
        write->noteAttempt(attempt);
    cycle.reply = outcome.reply;
    ++cycle.pagesRead;
    if (cycle.reply.isErrorFlagged()) {
        countWriteFailure(cycle, write);
        cycle.phase = Cycle::Phase::Tidy;
        return;
    }
    m_writes.markWritten(*write);
    m_cycleReading = false; // the owner may write directly while it is told
    callRegistrant(&cycle, QStringLiteral("WriteIsDone"), write->ownerPointer(),
                   [&write] { write->NotifyOwner(); });
    m_cycleReading = true;
    ++cycle.index;
    if (cycle.pagesRead >= PageLimit)
        cycle.phase = Cycle::Phase::Tidy;
}

// A write that can never succeed would block the queue and fail every cycle
// for as long as the connection lasts: after a few cycles it is given up.
void clsConnectionRouter::countWriteFailure(Cycle& cycle,
                                            const std::shared_ptr<clsQueuedWrite>& write) {
    if (!write->CountFailure())
        return;
    const QString reason = cycle.reply.errorString();
    logWriteEnd(*write,
                QStringLiteral("given up after %1 failed cycles").arg(write->FailedCycles()),
                reason);
    m_cycleReading = false;
    callRegistrant(&cycle, QStringLiteral("WriteFailed"), write->ownerPointer(),
                   [&] { write->fail(reason); });
    m_cycleReading = true;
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

void clsConnectionRouter::endPendingWrites(const QString& reason) {
    for (const std::shared_ptr<clsQueuedWrite>& write : m_writes.takePending()) {
        logWriteEnd(*write, QStringLiteral("ended unconfirmed"), reason);
        // The connection ends either way; the next owner is still told.
        callRegistrant(nullptr, QStringLiteral("WriteFailed"), write->ownerPointer(),
                       [&] { write->fail(reason); });
    }
}

} // namespace orvo

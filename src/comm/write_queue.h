#pragma once

#include "comm/queued_write.h"

#include <QByteArray>
#include <QSet>
#include <memory>
#include <utility>
#include <vector>

namespace orvo {

// The writes queued for the read cycle, in the order queued, and the pages
// that confirmed ones changed. Done writes stay listed until a cycle finds
// nothing pending and empties the queue.
class WriteQueue {
public:
    static constexpr qint32 InitialCapacity = 10;

    WriteQueue();

    // The capacity doubles when the queue is full.
    void add(qint32 address, const QByteArray& data, bool ram, QObject* owner);
    qint32 count() const { return qint32(m_writes.size()); }
    qint32 capacity() const { return m_capacity; }
    // Back to no write and the first capacity.
    void empty();

    // The first write still pending at or after index from, which moves to
    // it; null when there is none. Held shared: its owner may drop the whole
    // queue while it is told.
    std::shared_ptr<clsQueuedWrite> nextPending(size_t& from) const;
    // Copies of the pending writes, in order.
    std::vector<clsQueuedWrite> pending() const;
    // Takes out the pending writes and empties the queue: an owner told that
    // its write ended may queue again, for what comes next.
    std::vector<std::shared_ptr<clsQueuedWrite>> takePending();

    // A confirmed write changed the meter's bytes: the pages it covers are
    // marked until they are next read.
    void markWritten(const clsQueuedWrite& write);
    // True, once, when a write changed the page since it was last read.
    bool takeWritten(qint32 page, bool ram) { return m_written.remove({page, ram}); }
    void forgetWritten() { m_written.clear(); }

private:
    std::vector<std::shared_ptr<clsQueuedWrite>> m_writes;
    qint32 m_capacity = InitialCapacity;
    QSet<std::pair<qint32, bool>> m_written;
};

} // namespace orvo

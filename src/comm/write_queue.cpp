/*
 * Holds queued meter writes as shared pointers, in the order added, with a capacity figure tracked
 * beside the vector, plus a set of (page, RAM) pairs that confirmed writes changed. A cycle walks
 * pending writes with nextPending, copies them with pending, or takes them all with takePending,
 * which also resets the queue. markWritten and takeWritten pair up: the first marks pages, the
 * second clears each mark once.
 */
#include "comm/write_queue.h"

#include "meter_description/address_space.h"

#include <algorithm>

namespace orvo {

WriteQueue::WriteQueue() {
    m_writes.reserve(size_t(m_capacity));
}

void WriteQueue::add(qint32 address, const QByteArray& data, bool ram, QObject* owner) {
    // A full queue doubles its capacity: the eleventh add raises it from 10 to 20, the
    // twenty-first to 40.
    if (qint64(m_writes.size()) >= m_capacity) {
        m_capacity *= 2;
        m_writes.reserve(size_t(m_capacity));
    }
    m_writes.push_back(std::make_shared<clsQueuedWrite>(address, data, ram, owner));
}

void WriteQueue::empty() {
    m_writes.clear();
    m_writes.shrink_to_fit();
    m_capacity = InitialCapacity;
    m_writes.reserve(size_t(m_capacity));
}

std::shared_ptr<clsQueuedWrite> WriteQueue::nextPending(size_t& from) const {
    for (; from < m_writes.size(); ++from)
        if (m_writes[from]->pending())
            return m_writes[from];
    return nullptr;
}

std::vector<clsQueuedWrite> WriteQueue::pending() const {
    std::vector<clsQueuedWrite> pending;
    for (const std::shared_ptr<clsQueuedWrite>& write : m_writes)
        if (write->pending())
            pending.push_back(*write);
    return pending;
}

std::vector<std::shared_ptr<clsQueuedWrite>> WriteQueue::takePending() {
    std::vector<std::shared_ptr<clsQueuedWrite>> writes;
    // The swap hands the whole list out before empty() resets the member; done writes are dropped
    // only from the taken list.
    writes.swap(m_writes);
    empty();
    std::erase_if(writes, [](const auto& write) { return !write->pending(); });
    return writes;
}

void WriteQueue::markWritten(const clsQueuedWrite& write) {
    const qint64 first = write.Address();
    // The size counts as at least one byte, so an empty write still marks its first page; a write
    // crossing a page boundary marks each page it touches.
    const qint64 last = first + std::max<qint64>(write.data().size(), 1) - 1;
    for (qint64 page = first / MeterPageSize; page <= last / MeterPageSize; ++page)
        m_written.insert({qint32(page), write.RAM()});
}

} // namespace orvo

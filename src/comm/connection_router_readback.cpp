// The connection router: reading pages back after a write made outside the
// read cycle.
#include "comm/connection_router.h"

#include <algorithm>

namespace orvo {

namespace {

PontisReply busyReply() {
    PontisReply reply;
    reply.setBusy();
    reply.setErrorString(QStringLiteral("A read cycle is already running"));
    return reply;
}

} // namespace

void clsConnectionRouter::rememberReader(qint32 page, bool ram, QObject* owner) {
    if (!owner)
        return;
    const ReaderKey key{page, ram, owner};
    // A reader that has gone is no match, even when a new object now has its
    // address.
    const auto known = m_readerAt.constFind(key);
    if (known != m_readerAt.cend() && m_pageReaders[known.value()].owner == owner)
        return;
    if (m_pageReaders.size() >= 2 * m_readersSwept + 64)
        sweepGoneReaders();
    m_readerAt.insert(key, m_pageReaders.size());
    m_pageReaders.push_back({page, ram, owner});
}

void clsConnectionRouter::sweepGoneReaders() {
    std::erase_if(m_pageReaders, [](const PageReader& r) { return r.owner.isNull(); });
    m_readerAt.clear();
    for (size_t i = 0; i < m_pageReaders.size(); ++i) {
        const PageReader& r = m_pageReaders[i];
        m_readerAt.insert(ReaderKey{r.page, r.ram, r.owner.data()}, i);
    }
    m_readersSwept = m_pageReaders.size();
}

void clsConnectionRouter::forgetReaders() {
    m_pageReaders.clear();
    m_readerAt.clear();
    m_readersSwept = 0;
    m_writtenPages.clear();
}

// A reader that hears of the page anyway (it asked for this read) hears of
// it once.
void clsConnectionRouter::tellReaders(qint32 page, bool ram) {
    const QList<qint32> single = singlePage(page);
    for (const PageReader& r : m_pageReaders)
        if (r.page == page && r.ram == ram && r.owner && !toldOf(r.owner.data(), page))
            addPageFor(r.owner, page, single);
}

bool clsConnectionRouter::toldOf(const QObject* owner, qint32 page) const {
    const auto at = m_notifierOf.constFind(owner);
    return at != m_notifierOf.cend() && *at < m_notifierCount &&
           m_notifiers[*at].Owner() == owner && m_notifiers[*at].pages().contains(page);
}

void clsConnectionRouter::markWritten(const clsQueuedWrite& write) {
    const qint64 first = write.Address();
    const qint64 last = first + std::max<qint64>(write.data().size(), 1) - 1;
    for (qint64 page = first / PageSize; page <= last / PageSize; ++page)
        m_writtenPages.insert({qint32(page), write.RAM()});
}

void clsConnectionRouter::tellReadersOfWritten(qint32 page, bool ram) {
    if (m_writtenPages.remove({page, ram}))
        tellReaders(page, ram);
}

PontisReply clsConnectionRouter::readBackPages(const QList<qint32>& pages, bool RAM) {
    if (m_updating)
        return busyReply();
    // No cycle may start, and no direct write run, while the pages are read.
    const bool reading = m_cycleReading;
    m_updating = true;
    m_cycleReading = true;
    PontisReply reply;
    for (const qint32 page : pages) {
        reply = readPage(page, RAM);
        if (reply.isErrorFlagged())
            break;
        storePage(page, RAM, reply.data());
        tellReaders(page, RAM);
    }
    m_cycleReading = reading;
    m_updating = false;
    return reply;
}

} // namespace orvo

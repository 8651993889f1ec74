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
    std::erase_if(m_pageReaders, [](const PageReader& r) { return r.owner.isNull(); });
    const bool known = std::any_of(m_pageReaders.begin(), m_pageReaders.end(), [&](auto& r) {
        return r.page == page && r.ram == ram && r.owner == owner;
    });
    if (!known)
        m_pageReaders.push_back({page, ram, owner});
}

void clsConnectionRouter::tellReaders(qint32 page, bool ram) {
    for (const PageReader& r : m_pageReaders)
        if (r.page == page && r.ram == ram && r.owner)
            addPageFor(r.owner, page);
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

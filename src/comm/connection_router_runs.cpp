// The connection router: reading due pages in runs of contiguous pages, one
// request each (PageRunReader), for the read cycle, read-backs and bulk reads.
#include "comm/connection_router.h"

#include "platform/main_log.h"

namespace orvo {

PageRunReader clsConnectionRouter::makeRunReader() {
    return PageRunReader([this](qint32 address, quint8 length, bool ram,
                                bool repeat) { return readOnce(address, length, ram, repeat); },
                         [this](qint32 page, bool ram) { return readPage(page, ram); },
                         [this](const QString& text) {
                             if (m_log)
                                 m_log->append(text);
                         });
}

// The periodic pages this cycle will count up to due, before any is counted.
void clsConnectionRouter::planPeriodicRuns() {
    std::vector<PageRunReader::Page> due;
    for (size_t i = 0; i < m_registrations.periodicCount(); ++i) {
        const clsPageUpdate& entry = m_registrations.periodic(i);
        if (qint64(entry.Count()) + CycleStepMs >= entry.UpdateFreq() &&
            pageInImage(entry.Page(), entry.RAM()))
            due.push_back({entry.Page(), entry.RAM()});
    }
    m_runs.plan(std::move(due));
}

// The pending one-shot pages the phase reaches before the limit, counted as
// the phase counts them.
void clsConnectionRouter::planOneShotRuns(qint32 pagesRead) {
    std::vector<PageRunReader::Page> due;
    for (size_t i = 0; i < m_registrations.oneShotCount(); ++i) {
        if (m_registrations.pending(i)) {
            const clsPageUpdate& entry = m_registrations.oneShot(i);
            if (pageInImage(entry.Page(), entry.RAM()))
                due.push_back({entry.Page(), entry.RAM()});
            ++pagesRead;
        }
        // Tested after every entry, pending or not, as the phase does.
        if (pagesRead >= PageLimit)
            break;
    }
    m_runs.plan(std::move(due));
}

PontisReply clsConnectionRouter::readPages(
    const QList<qint32>& pages, bool RAM,
    const std::function<void(qint32 page, const QByteArray& bytes)>& take) {
    std::vector<PageRunReader::Page> due;
    for (const qint32 page : pages)
        if (pageInImage(page, RAM))
            due.push_back({page, RAM});
    m_runs.plan(std::move(due));
    PontisReply reply;
    for (const qint32 page : pages) {
        reply = m_runs.page(page, RAM);
        if (reply.isErrorFlagged())
            break;
        take(page, reply.data());
    }
    m_runs.clear();
    return reply;
}

} // namespace orvo

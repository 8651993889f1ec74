// The connection router: reading due pages in runs of contiguous pages, one
// request each (PageRunReader), for the read cycle, read-backs and bulk reads.
#include "comm/connection_router.h"

#include "meter_description/window_api.h"

namespace orvo {

// Used only by a job on the link thread, which sets m_runJob for as long as it
// runs: the run reader's requests go to its link, its lines to its outcome.
PageRunReader clsConnectionRouter::makeRunReader() {
    return PageRunReader(
        [this](qint32 address, quint8 length, bool ram, bool repeat) {
            return m_runJob.link->ReadMemory(LongToBytes(address & 0xFFFF, 2), length, ram, repeat);
        },
        [this](qint32 page, bool ram) {
            LinkOutcome alone = readWithRetries(*m_runJob.link, page * PageSize, ram);
            auto& lines = m_runJob.outcome->lines;
            lines.insert(lines.end(), alone.lines.begin(), alone.lines.end());
            return checkedPage(alone.reply);
        },
        [this](const QString& text) { m_runJob.outcome->lines.emplace_back(false, text); });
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
    // The run reader belongs to the cycle's request then.
    if (m_updating)
        return refusal(PontisReply::BusyFlag, QStringLiteral("A read cycle is already running"));
    return readPagesNow(pages, RAM, take);
}

PontisReply clsConnectionRouter::readPagesNow(
    const QList<qint32>& pages, bool RAM,
    const std::function<void(qint32 page, const QByteArray& bytes)>& take) {
    std::vector<bool> fits;
    for (const qint32 page : pages)
        fits.push_back(pageInImage(page, RAM));
    // One job for them all: the pages come back together, in order.
    std::vector<std::pair<qint32, QByteArray>> read;
    const PontisReply reply = direct([&](PontisLink* link) {
        LinkOutcome outcome;
        outcome.reply = readRunsOnLink(
            link, outcome, pages, fits, RAM,
            [&](qint32 page, const QByteArray& bytes) { read.emplace_back(page, bytes); });
        return outcome;
    });
    for (const auto& [page, bytes] : read)
        take(page, bytes);
    return reply;
}

PontisReply
clsConnectionRouter::readRunsOnLink(PontisLink* link, LinkOutcome& outcome,
                                    const QList<qint32>& pages, const std::vector<bool>& fits,
                                    bool ram,
                                    const std::function<void(qint32, const QByteArray&)>& take) {
    std::vector<PageRunReader::Page> due;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (fits[size_t(i)])
            due.push_back({pages[i], ram});
    m_runJob = {link, &outcome};
    m_runs.plan(std::move(due));
    PontisReply reply;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // A page that does not fit the image fails as its own read would.
        reply = fits[size_t(i)] ? m_runs.page(pages[i], ram) : outsideImage(pages[i], ram);
        if (reply.isErrorFlagged())
            break;
        take(pages[i], reply.data());
    }
    m_runs.clear();
    m_runJob = {};
    return reply;
}

} // namespace orvo

// The connection router: bulk work on the link thread (a set-file upload),
// and the link as that work has it.
#include "comm/bulk_link.h"
#include "comm/bulk_state.h"
#include "comm/connection_router.h"

#include "meter_description/window_api.h"

namespace orvo {

// ---- the router's side, on its own thread -------------------------------------

// Counted as a request that waits for the link, and as a cycle running, for
// as long as the work runs.
std::shared_ptr<BulkState> clsConnectionRouter::beginBulk() {
    auto state = std::make_shared<BulkState>();
    state->ramPages = imagePages(true);
    state->eepromPages = imagePages(false);
    m_updating = true;
    m_cycleReading = true;
    ++m_pendingRequests;
    m_bulk = state;
    return state;
}

// On the link thread, where nothing would catch what the work raises: it
// ends the work, and the log says so.
void clsConnectionRouter::runWork(const BulkWork& work, PontisLink* link, BulkState& state) {
    BulkLink bulk(*this, link, state);
    try {
        work(bulk);
    } catch (const std::exception& e) {
        state.lines.emplace_back(
            false,
            QStringLiteral("Transfer ended by an error: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        state.lines.emplace_back(false, QStringLiteral("Transfer ended by an unknown error"));
    }
}

PontisReply clsConnectionRouter::runBulk(const BulkWork& work) {
    if (m_updating)
        return refusal(PontisReply::BusyFlag, QStringLiteral("A read cycle is already running"));
    if (!m_link)
        return closedLink().reply;
    const std::shared_ptr<BulkState> state = beginBulk();
    PontisLink* link = m_link.get();
    m_linkThread.call([&] { runWork(work, link, *state); });
    finishBulk(state);
    return PontisReply();
}

bool clsConnectionRouter::startBulk(BulkWork work) {
    if (m_updating || !m_link)
        return false;
    const std::shared_ptr<BulkState> state = beginBulk();
    m_linkThread.post(
        [this, work = std::move(work), link = m_link.get(), state] { runWork(work, link, *state); },
        [this, state] { bulkStep(state); });
    return true;
}

void clsConnectionRouter::bulkStep(const std::shared_ptr<BulkState>& state) {
    // Work that settleBulk has ended already.
    if (m_bulk != state)
        return;
    finishBulk(state);
    Q_EMIT bulkEnded(); // last: a receiver may end the router
}

// The lines are logged, the pages read enter the image and their readers
// are told at the next cycle's start; changes deferred meanwhile run while
// the work still counts as running, as after a cycle.
void clsConnectionRouter::finishBulk(const std::shared_ptr<BulkState>& state) {
    m_bulk.reset();
    logLines(state->lines);
    for (const BulkState::Page& page : state->pages) {
        if (!pageInImage(page.page, page.ram))
            continue;
        storePage(page.page, page.ram, page.bytes);
        tellReaders(page.page, page.ram);
    }
    if (--m_pendingRequests == 0)
        runDeferred();
    m_cycleReading = false;
    m_updating = false;
}

// What the work said last, if it still runs.
void clsConnectionRouter::tellBulkProgress() {
    if (m_bulk)
        Q_EMIT bulkProgress(m_bulk->done, m_bulk->total);
}

void clsConnectionRouter::settleBulk() {
    const std::shared_ptr<BulkState> state = m_bulk;
    if (!state)
        return;
    state->stop = true;
    m_linkThread.call([] {}); // behind the work, which ends after its request
    finishBulk(state);
    Q_EMIT bulkEnded(); // last: a receiver may end the router
}

// ---- the work's side, on the link thread ---------------------------------------

PontisReply BulkLink::write(qint32 address, const QByteArray& data, bool ram) {
    if (!m_link)
        return clsConnectionRouter::closedLink().reply;
    if (address < 0 || qint64(address) + data.size() > clsConnectionRouter::AddressSpace)
        return m_router.rangeRefusal(address, data.size());
    return m_link->WriteMemory(LongToBytes(address, 2), data, ram);
}

PontisReply BulkLink::readPages(const QList<qint32>& pages, bool ram,
                                const std::function<void(qint32, const QByteArray&)>& take) {
    if (!m_link)
        return clsConnectionRouter::closedLink().reply;
    const qint32 inImage = ram ? m_state.ramPages : m_state.eepromPages;
    std::vector<bool> fits;
    for (const qint32 page : pages)
        fits.push_back(page >= 0 && page < inImage);
    clsConnectionRouter::LinkOutcome outcome;
    const PontisReply reply = m_router.readRunsOnLink(
        m_link, outcome, pages, fits, ram, [&](qint32 page, const QByteArray& bytes) {
            m_state.pages.push_back({page, ram, bytes});
            take(page, bytes);
        });
    m_state.lines.insert(m_state.lines.end(), outcome.lines.begin(), outcome.lines.end());
    return reply;
}

bool BulkLink::stopped() const {
    return m_state.stop;
}

void BulkLink::progress(int done, int total) {
    m_state.done = done;
    m_state.total = total;
    LinkThread::wake(&m_router, "tellBulkProgress");
}

} // namespace orvo

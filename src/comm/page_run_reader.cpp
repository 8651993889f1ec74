/*
 * Groups planned pages into runs of one memory and answers page requests from them. The first page
 * asked for from an unread run reads the whole run in one exchange. A run that did not come whole
 * is served page by page. A plan counter shows a read whether the caller planned anew while it
 * waited. Once every page of a refused run has come on its own, reads stay page by page.
 */
#include "comm/page_run_reader.h"

#include <algorithm>
#include <tuple>

namespace orvo {

namespace {

// The meter answered and said no: neither the line nor the link failed, and no
// repeat was asked for.
bool meterSaidNo(const PontisReply& reply) {
    return reply.flags() == PontisReply::Failed;
}

} // namespace

PageRunReader::PageRunReader(Exchange exchange, PageRead pageRead, Note note)
    : m_exchange(std::move(exchange)), m_pageRead(std::move(pageRead)), m_note(std::move(note)) {}

void PageRunReader::clear() {
    m_runs.clear();
    m_runOf.clear();
    // Bumping the counter tells a read still in flight that its run indices no longer hold.
    ++m_plans;
}

void PageRunReader::plan(std::vector<Page> pages) {
    clear();
    std::sort(pages.begin(), pages.end(), [](const Page& a, const Page& b) {
        return std::tie(a.ram, a.page) < std::tie(b.ram, b.page);
    });
    for (const Page& p : pages) {
        if (m_runOf.contains(key(p.page, p.ram)))
            continue;
        // RAM pages 3, 4 and 5 make one run at 3 with count 3; a gap, a change of memory or a 16th
        // contiguous page starts a new run.
        const bool joins = !m_runs.empty() && m_runs.back().ram == p.ram &&
                           m_runs.back().first + m_runs.back().count == p.page &&
                           m_runs.back().count < MaxRunPages;
        if (!joins) {
            m_runs.emplace_back();
            m_runs.back().ram = p.ram;
            m_runs.back().first = p.page;
        }
        ++m_runs.back().count;
        m_runOf.insert(key(p.page, p.ram), m_runs.size() - 1);
    }
}

bool PageRunReader::holds(qint32 page, bool ram) const {
    const auto at = m_runOf.constFind(key(page, ram));
    return at != m_runOf.cend() && m_runs[*at].state == Run::State::Read;
}

PontisReply PageRunReader::page(qint32 page, bool ram) {
    const auto at = m_runOf.constFind(key(page, ram));
    if (at == m_runOf.cend())
        return m_pageRead(page, ram);
    const size_t index = *at;
    // first is taken before the read, because planning anew during the read replaces m_runs.
    const qint32 first = m_runs[index].first;
    QByteArray bytes;
    // When readRun returns true, the branches below check the run's new state: Read is served from
    // the stored bytes, and PageByPage reads the page alone.
    if (m_runs[index].state == Run::State::Unread && !readRun(index, &bytes)) {
        // Planned anew while the run was on the wire: this page still gets
        // what was read for it.
        if (bytes.isEmpty())
            return m_pageRead(page, ram);
    } else if (m_runs[index].state == Run::State::Read) {
        bytes = m_runs[index].bytes;
    } else {
        return pageAlone(index, page, ram);
    }
    PontisReply reply;
    reply.setData(bytes.mid(qsizetype(page - first) * PageSize, PageSize));
    return reply;
}

bool PageRunReader::readRun(size_t index, QByteArray* bytes) {
    Run& run = m_runs[index];
    // Marked before the exchange, so a page of this run asked for while the exchange is on the
    // wire is read alone and does not start the run again.
    run.state = Run::State::PageByPage;
    if (run.count == 1 || m_pagesOnly)
        return true;
    // Copies are taken because the exchange may plan anew and reallocate m_runs, which would leave
    // run dangling.
    const Run copy = run;
    const quint64 plans = m_plans;
    const PontisReply reply = readInOne(copy);
    const bool whole = !reply.isErrorFlagged() && reply.data().size() >= copy.count * PageSize;
    if (whole)
        *bytes = reply.data().left(copy.count * PageSize);
    // The bytes are handed back even when the plan has changed, but the runs now belong to the new
    // plan and are left untouched.
    if (plans != m_plans)
        return false;
    m_runs[index].refused = !whole && meterSaidNo(reply);
    if (whole) {
        m_runs[index].state = Run::State::Read;
        m_runs[index].bytes = *bytes;
    }
    return true;
}

PontisReply PageRunReader::pageAlone(size_t index, qint32 page, bool ram) {
    const quint64 plans = m_plans;
    PontisReply reply = m_pageRead(page, ram);
    // A failed single read teaches nothing, and neither does one made under a different plan; only
    // a success under the same plan counts.
    if (!reply.isErrorFlagged() && plans == m_plans)
        learnFrom(m_runs[index], page);
    return reply;
}

PontisReply PageRunReader::readInOne(const Run& run) const {
    const auto length = quint8(run.count * PageSize);
    PontisReply reply;
    bool repeat = false;
    for (int repeats = 0; repeats < MaxRepeatRequests; ++repeats) {
        reply = m_exchange(run.first * PageSize, length, run.ram, repeat);
        if (!reply.RepeatRequest())
            break;
        repeat = true;
    }
    return reply;
}

// A refused run whose pages all came on their own was refused for its length.
void PageRunReader::learnFrom(Run& run, qint32 page) {
    if (!run.refused || m_pagesOnly)
        return;
    // Page 5 of a run at 3 sets bit 2; with count 3, every page is in once the mask is 7.
    run.servedAlone |= 1u << (page - run.first);
    if (run.servedAlone != (1u << run.count) - 1)
        return;
    m_pagesOnly = true;
    if (m_note)
        m_note(QStringLiteral("The meter refused a read of %1 bytes and gave its pages one by "
                              "one: reading page by page until the next connection")
                   .arg(run.count * PageSize));
}

} // namespace orvo

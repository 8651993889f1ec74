// The connection router: the read cycle. One walk through its phases serves
// both ways of running it: UpdateMemoryEvent waits for each request on the
// link thread, startCycle hands each over and goes on when its reply comes
// back. Either way the pages enter the image, and registrants are told, on
// the router's own thread.
#include "comm/connection_router.h"

#include "comm/registrant_call.h"
#include "platform/main_log.h"

#include <algorithm>

namespace orvo {

PontisReply clsConnectionRouter::UpdateMemoryEvent(bool keepAlive) {
    if (m_updating)
        return refusal(PontisReply::BusyFlag, QStringLiteral("A read cycle is already running"));
    try {
        beginCycle(keepAlive, false);
        return *runCycle();
    } catch (...) {
        abandonCycle();
        throw;
    }
}

bool clsConnectionRouter::startCycle(bool keepAlive) {
    if (m_updating)
        return false;
    std::optional<PontisReply> ended;
    try {
        beginCycle(keepAlive, true);
        ended = runCycle();
    } catch (...) {
        abandonCycle();
        throw;
    }
    if (ended)
        Q_EMIT cycleEnded(*ended); // last: a receiver may end the router
    return true;
}

void clsConnectionRouter::beginCycle(bool keepAlive, bool handedOver) {
    m_updating = true;
    m_cycle = std::make_unique<Cycle>();
    m_cycle->keepAlive = keepAlive;
    m_cycle->handedOver = handedOver;
    deliverNews(*m_cycle);
    // Asked for while a direct write waits: it only tells.
    if (m_writeInProgress) {
        m_cycle->phase = Cycle::Phase::Done;
        return;
    }
    m_cycle->holdsLink = true;
    ++m_pendingRequests;
    m_cycleReading = true;
    planPeriodicRuns();
}

// Makes the cycle's requests until it ends (its reply) or one was handed to
// the link thread (none: the reply comes back through runCycleStep).
std::optional<PontisReply> clsConnectionRouter::runCycle() {
    for (;;) {
        const LinkJob job = nextRequest(*m_cycle);
        if (!job)
            return endCycle();
        if (!m_cycle->handedOver) {
            takeReply(*m_cycle, onLink(job));
            continue;
        }
        // A page of a run read already: no job is on the link thread now,
        // so it is taken here instead of going there and back.
        if (answeredAlready(*m_cycle)) {
            takeReply(*m_cycle, job(m_link.get()));
            continue;
        }
        auto outcome = std::make_shared<LinkOutcome>();
        m_cycle->inFlight = outcome;
        m_linkThread.post([job, link = m_link.get(), outcome] { *outcome = job(link); },
                          [this, outcome] { runCycleStep(outcome); });
        return std::nullopt;
    }
}

// A reply of startCycle's cycle, back on the router's thread.
void clsConnectionRouter::runCycleStep(const std::shared_ptr<LinkOutcome>& outcome) {
    // A reply settleCycle has taken already.
    if (!m_cycle || m_cycle->inFlight != outcome)
        return;
    m_cycle->inFlight.reset();
    takeIn(*outcome);
    if (const std::optional<PontisReply> ended = continueCycle(*outcome))
        Q_EMIT cycleEnded(*ended); // last: a receiver may end the router
}

// No caller waits to catch what a registrant or the cycle raises here: it
// ends the cycle with a failed reply instead of reaching the event loop.
std::optional<PontisReply> clsConnectionRouter::continueCycle(const LinkOutcome& outcome) {
    try {
        takeReply(*m_cycle, outcome);
        return runCycle();
    } catch (const std::exception& e) {
        const QString text = QString::fromLocal8Bit(e.what());
        if (m_log)
            m_log->append(QStringLiteral("Read cycle ended by an error: %1").arg(text));
        const qint32 pages = m_cycle ? m_cycle->pagesRead : 0;
        abandonCycle();
        PontisReply reply = PontisReply::failure(PontisReply::Failed, text);
        reply.setData(QByteArray(1, char(std::min(pages, qint32(255)))));
        return reply;
    }
}

void clsConnectionRouter::settleCycle() {
    settleBulk();
    if (!m_cycle || !m_cycle->inFlight)
        return;
    m_linkThread.call([] {}); // behind the exchange on the wire
    const std::shared_ptr<LinkOutcome> outcome = std::move(m_cycle->inFlight);
    m_cycle->handedOver = false;
    m_cycle->settled = true;
    takeIn(*outcome);
    if (const std::optional<PontisReply> ended = continueCycle(*outcome))
        Q_EMIT cycleEnded(*ended); // last: a receiver may end the router
}

// Changes deferred meanwhile run while the cycle still counts as running, as
// they always have; then Updating ends.
PontisReply clsConnectionRouter::endCycle() {
    const PontisReply reply = cycleReply(*m_cycle);
    abandonCycle();
    return reply;
}

void clsConnectionRouter::abandonCycle() {
    const bool holdsLink = m_cycle && m_cycle->holdsLink;
    if (m_cycle)
        m_cycle->holdsLink = false;
    if (holdsLink && --m_pendingRequests == 0)
        runDeferred();
    m_cycle.reset();
    m_cycleReading = false;
    m_updating = false;
}

// What a registrant raises is logged under its name (built only on failure,
// after the call, which may end the registrant) and kept for the cycle's
// reply, when there is a cycle; the cycle goes on.
void clsConnectionRouter::callRegistrant(Cycle* cycle, const QString& member,
                                         const QPointer<QObject>& registrant,
                                         const std::function<void()>& call) {
    const auto raised = registrants::errorOf(call);
    if (!raised)
        return;
    const QString text =
        registrants::raisedText(member, registrants::name(registrant.data()), *raised);
    if (m_log)
        m_log->append(text);
    if (cycle && cycle->registrantError.isEmpty())
        cycle->registrantError = text;
}

void clsConnectionRouter::deliverNews(Cycle& cycle) {
    m_news.deliver([&](const clsPluginNotifyer& notifier, QVariantList& args) {
        callRegistrant(&cycle, QStringLiteral("UpdateValue"), notifier.ownerPointer(),
                       [&] { notifier.Notify(args); });
    });
}

// ---- requests -----------------------------------------------------------------

clsConnectionRouter::LinkJob clsConnectionRouter::keepAliveJob() const {
    return [](PontisLink* link) { return link ? readWithRetries(*link, 0, true) : closedLink(); };
}

// One page due in this phase: from its run, read in one request when the
// first page of it is asked for, or on its own.
clsConnectionRouter::LinkJob clsConnectionRouter::pageJob(qint32 page, bool ram) {
    // The image may have shrunk since the page was registered.
    if (!pageInImage(page, ram)) {
        const PontisReply refused = outsideImage(page, ram);
        return [refused](PontisLink*) { return LinkOutcome{refused, {}, {}}; };
    }
    return [this, page, ram](PontisLink* link) {
        if (!link)
            return closedLink();
        LinkOutcome outcome;
        m_runJob = {link, &outcome};
        outcome.reply = m_runs.page(page, ram);
        m_runJob = {};
        return outcome;
    };
}

PontisReply clsConnectionRouter::checkedPage(const PontisReply& reply) {
    if (!reply.isErrorFlagged() && reply.data().size() < PageSize)
        return PontisReply::failure(
            PontisReply::Failed,
            QStringLiteral("Meter answered a page read with %1 bytes").arg(reply.data().size()));
    return reply;
}

void clsConnectionRouter::storePage(qint32 page, bool ram, const QByteArray& data) {
    QByteArray& image = ram ? m_ram : m_eeprom;
    std::copy_n(data.constBegin(), PageSize, image.begin() + qsizetype(page) * PageSize);
}

// ---- the phases, in their order ---------------------------------------------------

// Null when the cycle has nothing more to ask: it ends. A cycle that has a
// change waiting, or was settled, reads and writes nothing more.
clsConnectionRouter::LinkJob clsConnectionRouter::nextRequest(Cycle& cycle) {
    using Phase = Cycle::Phase;
    for (;;) {
        switch (cycle.phase) {
        case Phase::Periodic:
            if (LinkJob job = nextPeriodicPage(cycle))
                return job;
            cycle.phase = Phase::KeepAlive;
            break;
        case Phase::KeepAlive:
            // RAM page 0 only shows that the meter still answers: it is not stored.
            if (cycle.keepAlive && cycle.nothingRead && m_registrations.oneShotCount() == 0 &&
                !stopAsking(cycle)) {
                cycle.keepAlive = false; // asked once
                return keepAliveJob();
            }
            cycle.phase = Phase::OneShot;
            cycle.index = 0;
            planOneShotRuns(cycle.pagesRead);
            break;
        case Phase::OneShot:
            if (LinkJob job = nextOneShotPage(cycle))
                return job;
            break;
        case Phase::Writes:
            if (LinkJob job = nextQueuedWrite(cycle))
                return job;
            break;
        case Phase::Tidy:
            m_registrations.tidyOneShots();
            cycle.phase = Phase::Done;
            break;
        case Phase::Done:
            return {};
        }
    }
}

// By index and looked up again after each read: a registrant may register
// while the link waits, which appends to the lists.
clsConnectionRouter::LinkJob clsConnectionRouter::nextPeriodicPage(Cycle& cycle) {
    for (; cycle.index < m_registrations.periodicCount() && !stopAsking(cycle); ++cycle.index) {
        if (!m_registrations.countUp(cycle.index, CycleStepMs))
            continue;
        cycle.page = m_registrations.periodic(cycle.index).Page();
        cycle.ram = m_registrations.periodic(cycle.index).RAM();
        return pageJob(cycle.page, cycle.ram);
    }
    return {};
}

clsConnectionRouter::LinkJob clsConnectionRouter::nextOneShotPage(Cycle& cycle) {
    for (; cycle.index < m_registrations.oneShotCount() && !stopAsking(cycle); ++cycle.index) {
        if (m_registrations.pending(cycle.index)) {
            cycle.page = m_registrations.oneShot(cycle.index).Page();
            cycle.ram = m_registrations.oneShot(cycle.index).RAM();
            return pageJob(cycle.page, cycle.ram);
        }
        // Tested after every entry, pending or not.
        if (cycle.pagesRead >= PageLimit)
            break;
    }
    cycle.phase = Cycle::Phase::Writes;
    cycle.index = 0;
    return {};
}

// The request just made is for a page of a run read already.
bool clsConnectionRouter::answeredAlready(const Cycle& cycle) const {
    const bool pagePhase =
        cycle.phase == Cycle::Phase::Periodic || cycle.phase == Cycle::Phase::OneShot;
    return pagePhase && m_runs.holds(cycle.page, cycle.ram);
}

void clsConnectionRouter::takeReply(Cycle& cycle, const LinkOutcome& outcome) {
    switch (cycle.phase) {
    case Cycle::Phase::Periodic:
        cycle.reply = checkedPage(outcome.reply);
        cycle.nothingRead = false;
        periodicPageRead(cycle);
        break;
    case Cycle::Phase::KeepAlive:
        cycle.reply = outcome.reply;
        if (cycle.reply.isErrorFlagged())
            cycle.phase = Cycle::Phase::Done;
        break;
    case Cycle::Phase::OneShot:
        cycle.reply = checkedPage(outcome.reply);
        oneShotPageRead(cycle);
        break;
    case Cycle::Phase::Writes:
        queuedWriteMade(cycle, outcome);
        break;
    default:
        break;
    }
}

void clsConnectionRouter::periodicPageRead(Cycle& cycle) {
    if (cycle.reply.isErrorFlagged()) {
        cycle.phase = Cycle::Phase::Done;
        return;
    }
    ++cycle.pagesRead;
    storePage(cycle.page, cycle.ram, cycle.reply.data());
    m_news.tell(m_registrations.periodic(cycle.index));
    m_registrations.serveOneShotsOf(cycle.page, cycle.ram,
                                    [this](const clsPageUpdate& e) { m_news.tell(e); });
    tellReadersOfWritten(cycle.page, cycle.ram);
    ++cycle.index;
}

void clsConnectionRouter::oneShotPageRead(Cycle& cycle) {
    if (cycle.reply.isErrorFlagged()) {
        cycle.phase = Cycle::Phase::Tidy;
        return;
    }
    storePage(cycle.page, cycle.ram, cycle.reply.data());
    ++cycle.pagesRead;
    m_registrations.serve(cycle.index);
    m_news.tell(m_registrations.oneShot(cycle.index));
    tellReadersOfWritten(cycle.page, cycle.ram);
    ++cycle.index;
    // Tested after every entry, pending or not.
    if (cycle.pagesRead >= PageLimit) {
        cycle.phase = Cycle::Phase::Writes;
        cycle.index = 0;
    }
}

PontisReply clsConnectionRouter::cycleReply(const Cycle& cycle) const {
    PontisReply reply = cycle.reply;
    // A failure of the link says more about the connection than one of a
    // registrant, which is in the log either way.
    if (!reply.isErrorFlagged() && !cycle.registrantError.isEmpty())
        reply = PontisReply::failure(PontisReply::Failed, cycle.registrantError);
    if (reply.isErrorFlagged())
        reply.setData(QByteArray(1, char(std::min(cycle.pagesRead, qint32(255)))));
    return reply;
}

} // namespace orvo

#include "comm/connection_router.h"

#include "comm/registrant_call.h"
#include "meter_description/window_api.h"
#include "platform/error.h"
#include "platform/main_log.h"
#include "pontis/transport_factory.h"

#include <algorithm>
#include <limits>

namespace orvo {

namespace {

[[noreturn]] void invalid(const QString& what) {
    throw Error(errnum::InvalidArgument, QStringLiteral("clsConnectionRouter"), what);
}

QString memoryName(bool ram) {
    return ram ? QStringLiteral("RAM") : QStringLiteral("EEPROM");
}

} // namespace

// Counts a request that waits for the link; changes deferred meanwhile run
// when the outermost one returns.
class clsConnectionRouter::PendingRequest {
public:
    explicit PendingRequest(clsConnectionRouter& router) : m_router(router) {
        ++m_router.m_pendingRequests;
    }
    ~PendingRequest() {
        if (--m_router.m_pendingRequests == 0)
            m_router.runDeferred();
    }
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;

private:
    clsConnectionRouter& m_router;
};

clsConnectionRouter::clsConnectionRouter(QObject* parent)
    : QObject(parent), m_link(std::make_unique<PontisLink>(makeTransport)) {
    m_link->setVendorId(1204);
    m_link->setProductId(-3534);
    m_link->setBusAddress(127);
    m_link->setReplyTimeout(250);
}

clsConnectionRouter::~clsConnectionRouter() = default;

// The router's own refusals: a new reply with one flag and the reason, no
// Failed flag, nothing sent.
PontisReply clsConnectionRouter::refusal(PontisReply::Flag flag, const QString& text) {
    PontisReply reply;
    reply.set(flag);
    reply.setErrorString(text);
    return reply;
}

// Every request passes here: refused when the link is gone, and counted as
// pending while it waits, so that changes made meanwhile are deferred.
template <typename Send> PontisReply clsConnectionRouter::sendToLink(Send&& send) {
    if (!m_link)
        return refusal(PontisReply::Unavailable, QStringLiteral("Connection router closed"));
    const PendingRequest pending(*this);
    return send(*m_link);
}

// A request with an address: it reaches the link as two bytes, so a range
// that ends past them is refused. Bits above the lowest 16 are dropped; a
// negative address raises.
template <typename Send>
PontisReply clsConnectionRouter::sendToLink(qint32 address, qint64 length, Send&& send) {
    if (address < 0)
        invalid(QStringLiteral("Negative address %1").arg(address));
    if (qint64(address) + length > AddressSpace)
        return refusal(PontisReply::Range,
                       QStringLiteral("%1 bytes from address %2 end past the %3 bytes the link "
                                      "reaches")
                           .arg(length)
                           .arg(address)
                           .arg(AddressSpace));
    const QByteArray bytes = LongToBytes(address & 0xFFFF, 2);
    return sendToLink([&](PontisLink& link) { return send(link, bytes); });
}

void clsConnectionRouter::whenIdle(std::function<void()> change) {
    if (requestPending())
        m_deferred.push_back(std::move(change));
    else
        change();
}

void clsConnectionRouter::runDeferred() {
    std::vector<std::function<void()>> changes;
    changes.swap(m_deferred);
    for (const auto& change : changes)
        change();
}

PontisReply clsConnectionRouter::ChangePowerMode(qint16 Index) {
    m_served = true;
    m_runs.forgetMeter(); // a connection begins or ends
    return sendToLink([&](PontisLink& link) { return link.SetPowerMode(Index); });
}

void clsConnectionRouter::Disconnect() {
    // Closing may end the transport, which a waiting request still uses.
    whenIdle([this] {
        m_runs.forgetMeter();
        if (m_link)
            m_link->CloseLink();
    });
}

void clsConnectionRouter::setMemSize(qint32 RAM, qint32 EEPROM) {
    if (RAM < 1)
        invalid(QStringLiteral("RAM size below 1"));
    if (EEPROM < 0)
        invalid(QStringLiteral("Negative EEPROM size"));
    if (RAM > AddressSpace || EEPROM > AddressSpace)
        invalid(QStringLiteral("A memory of %1 bytes is larger than the %2 bytes the link reaches")
                    .arg(std::max(RAM, EEPROM))
                    .arg(AddressSpace));
    whenIdle([this, RAM, EEPROM] { applyMemSize(RAM, EEPROM); });
}

void clsConnectionRouter::applyMemSize(qint32 RAM, qint32 EEPROM) {
    m_ramSize = RAM;
    m_eepromSize = EEPROM;
    m_ram = QByteArray(RAM, '\0');
    // With EEPROM 0 the old image stays, but the range check refuses every
    // EEPROM request.
    if (EEPROM != 0)
        m_eeprom = QByteArray(EEPROM, '\0');
}

PontisReply clsConnectionRouter::getDataFromMeter(qint32 Address, qint16 Length, bool RAM) const {
    if (Address < 0)
        invalid(QStringLiteral("Negative address %1").arg(Address));
    if (Length < 0)
        invalid(QStringLiteral("Negative length %1").arg(Length));
    PontisReply reply;
    if (Length == 0) {
        reply.setNotAvailable();
        return reply;
    }
    const QByteArray& image = RAM ? m_ram : m_eeprom;
    const qint32 size = RAM ? m_ramSize : m_eepromSize;
    QByteArray data(Length, '\0');
    // Past the end of either image is a range error: zeros are not data.
    if (qint64(Address) + Length > size || qint64(Address) + Length > image.size())
        reply.setRangeError();
    else
        data = image.mid(Address, Length);
    if (m_served)
        reply.setData(data);
    else
        reply.setNotAvailable();
    if (m_availability && !reply.RangeError() && !m_availability->holds(Address, Length, RAM)) {
        reply.setNotAvailable();
        reply.setErrorString(m_availability->absentText(RAM));
        reply.setData(QByteArray()); // absent, not a number
    }
    return reply;
}

PontisReply clsConnectionRouter::ReadData(qint32 Address, quint8 Length, bool FromRAM) {
    return readOnce(Address, Length, FromRAM, false);
}

// One read request, as ReadData makes it and as a run of pages needs it
// (PageRunReader), repeat flag and all.
PontisReply clsConnectionRouter::readOnce(qint32 address, quint8 length, bool ram, bool repeat) {
    // Length 0 asks for one page.
    return sendToLink(address, length == 0 ? PageSize : length,
                      [&](PontisLink& link, const QByteArray& bytes) {
                          return link.ReadMemory(bytes, length, ram, repeat);
                      });
}

void clsConnectionRouter::logRetry(int failures, const PontisReply& reply) const {
    if (m_retryLogging && m_log)
        m_log->append(QStringLiteral("Retry: %1 %2 %3")
                          .arg(failures)
                          .arg(reply.errorString(), reply.DebugString()));
}

PontisReply clsConnectionRouter::PersistantRead(qint32 Address, bool RAM) {
    return sendToLink(Address, PageSize, [&](PontisLink& link, const QByteArray& address) {
        int failures = 0, repeats = 0;
        bool repeat = false;
        PontisReply reply;
        do {
            reply = link.ReadMemory(address, 0, RAM, repeat);
            if (reply.RepeatRequest()) {
                repeat = true;
                if (++repeats >= MaxRepeatRequests) {
                    if (m_log)
                        m_log->append(QStringLiteral("Retry: repeat limit of %1 reached at %2")
                                          .arg(MaxRepeatRequests)
                                          .arg(LongToHex(Address & 0xFFFF, 2)));
                    break;
                }
            } else if (reply.isErrorFlagged()) {
                logRetry(++failures, reply);
            }
        } while (reply.isErrorFlagged() && failures < MaxReadFailures);
        return reply;
    });
}

PontisReply clsConnectionRouter::PersistantWrite(qint32 address, const QByteArray& data, bool RAM) {
    return writeWithRetries(address, data, RAM, nullptr);
}

PontisReply clsConnectionRouter::writeWithRetries(qint32 address, const QByteArray& data, bool RAM,
                                                  clsQueuedWrite* queued) {
    return sendToLink(address, data.size(), [&](PontisLink& link, const QByteArray& bytes) {
        PontisReply reply;
        int failures = 0;
        do {
            reply = link.WriteMemory(bytes, data, RAM);
            if (queued)
                queued->noteAttempt(reply);
            if (reply.isErrorFlagged())
                ++failures;
        } while (reply.isErrorFlagged() && failures < MaxWriteAttempts);
        return reply;
    });
}

PontisReply clsConnectionRouter::WriteData(qint32 address, const QByteArray& data, bool RAM) {
    if (m_cycleReading)
        return refusal(PontisReply::BusyFlag, QStringLiteral("Meter busy with the read cycle"));
    return sendToLink(address, data.size(), [&](PontisLink& link, const QByteArray& bytes) {
        m_writeInProgress = true;
        PontisReply reply = link.WriteMemory(bytes, data, RAM);
        m_writeInProgress = false;
        return reply;
    });
}

void clsConnectionRouter::RemovePlugins() {
    whenIdle([this] { removeRegistrations(); });
}

// Owners of pending writes are told first: a read one registers while it
// is told goes with the rest.
void clsConnectionRouter::removeRegistrations() {
    endPendingWrites(QStringLiteral("Registrations removed before the write was made"));
    m_writes.forgetWritten();
    m_registrations.clear();
    m_news.clear();
}

void clsConnectionRouter::KillMe() {
    whenIdle([this] {
        removeRegistrations();
        m_link.reset();
    });
}

void clsConnectionRouter::RegisterQueuedWrite(qint32 address, const QByteArray& data, bool RAM,
                                              QObject* owner) {
    // Refused here: inside the cycle the negative address would raise.
    if (address < 0)
        invalid(QStringLiteral("Negative address %1").arg(address));
    m_writes.add(address, data, RAM, owner);
}

// ---- page registration -----------------------------------------------------

bool clsConnectionRouter::pageInImage(qint64 page, bool ram) const {
    const qint64 size = ram ? std::min<qint64>(m_ramSize, m_ram.size())
                            : std::min<qint64>(m_eepromSize, m_eeprom.size());
    return page >= 0 && page * PageSize + PageSize <= size;
}

void clsConnectionRouter::RegisterRead(qint32 Page, bool RAM, QObject* Caller, qint32 Freq) {
    // Refused in the log only: callers of a member without result do not
    // expect it to raise.
    if (!pageInImage(Page, RAM)) {
        if (m_log)
            m_log->append(QStringLiteral("RegisterRead refused: Page %1 lies outside the %2 image "
                                         "of %3 bytes")
                              .arg(Page)
                              .arg(memoryName(RAM))
                              .arg(RAM ? m_ramSize : m_eepromSize));
        return;
    }
    m_registrations.add(Page, RAM, Caller, Freq);
}

qint16 clsConnectionRouter::UpdateStackCount() const {
    return qint16(
        std::min<size_t>(m_registrations.oneShotCount(), std::numeric_limits<qint16>::max()));
}

// ---- the read cycle --------------------------------------------------------

// Updating for the length of a cycle; both cycle flags are cleared on every
// way out, an escaping error included.
class clsConnectionRouter::CycleFlags {
public:
    explicit CycleFlags(clsConnectionRouter& router) : m_router(router) {
        m_router.m_updating = true;
    }
    ~CycleFlags() {
        m_router.m_cycleReading = false;
        m_router.m_updating = false;
    }
    CycleFlags(const CycleFlags&) = delete;
    CycleFlags& operator=(const CycleFlags&) = delete;

private:
    clsConnectionRouter& m_router;
};

PontisReply clsConnectionRouter::UpdateMemoryEvent(bool keepAlive) {
    if (m_updating)
        return refusal(PontisReply::BusyFlag, QStringLiteral("A read cycle is already running"));
    const CycleFlags flags(*this);
    Cycle cycle;
    deliverNews(cycle);
    if (m_writeInProgress)
        return cycleReply(cycle);
    const PendingRequest pending(*this);
    m_cycleReading = true;
    if (readPeriodicPages(cycle) && keepLinkAlive(cycle, keepAlive)) {
        readOneShotPages(cycle);
        if (!cycle.reply.isErrorFlagged())
            performQueuedWrites(cycle);
        m_registrations.tidyOneShots();
    }
    return cycleReply(cycle);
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

PontisReply clsConnectionRouter::readPage(qint32 page, bool ram) {
    // The image may have shrunk since the page was registered.
    if (!pageInImage(page, ram))
        return refusal(
            PontisReply::Range,
            QStringLiteral("Page %1 lies outside the %2 image").arg(page).arg(memoryName(ram)));
    PontisReply reply = PersistantRead(page * PageSize, ram);
    if (!reply.isErrorFlagged() && reply.data().size() < PageSize)
        reply = PontisReply::failure(
            PontisReply::Failed,
            QStringLiteral("Meter answered a page read with %1 bytes").arg(reply.data().size()));
    return reply;
}

void clsConnectionRouter::storePage(qint32 page, bool ram, const QByteArray& data) {
    QByteArray& image = ram ? m_ram : m_eeprom;
    std::copy_n(data.constBegin(), PageSize, image.begin() + qsizetype(page) * PageSize);
}

// By index and looked up again after each read: a registrant may register
// while the link waits, which appends to the lists.
bool clsConnectionRouter::readPeriodicPages(Cycle& cycle) {
    planPeriodicRuns();
    for (size_t i = 0; i < m_registrations.periodicCount() && !changeWaiting(); ++i) {
        if (!m_registrations.countUp(i, CycleStepMs))
            continue;
        const qint32 page = m_registrations.periodic(i).Page();
        const bool ram = m_registrations.periodic(i).RAM();
        cycle.reply = m_runs.page(page, ram);
        cycle.nothingRead = false;
        if (cycle.reply.isErrorFlagged())
            return false;
        ++cycle.pagesRead;
        storePage(page, ram, cycle.reply.data());
        m_news.tell(m_registrations.periodic(i));
        m_registrations.serveOneShotsOf(page, ram,
                                        [this](const clsPageUpdate& e) { m_news.tell(e); });
        tellReadersOfWritten(page, ram);
    }
    return true;
}

bool clsConnectionRouter::keepLinkAlive(Cycle& cycle, bool keepAlive) {
    // RAM page 0 only shows that the meter still answers: it is not stored.
    if (keepAlive && cycle.nothingRead && m_registrations.oneShotCount() == 0 && !changeWaiting())
        cycle.reply = PersistantRead(0, true);
    return !cycle.reply.isErrorFlagged();
}

void clsConnectionRouter::readOneShotPages(Cycle& cycle) {
    planOneShotRuns(cycle.pagesRead);
    for (size_t i = 0; i < m_registrations.oneShotCount() && !changeWaiting(); ++i) {
        if (m_registrations.pending(i)) {
            const qint32 page = m_registrations.oneShot(i).Page();
            const bool ram = m_registrations.oneShot(i).RAM();
            cycle.reply = m_runs.page(page, ram);
            if (cycle.reply.isErrorFlagged())
                return;
            storePage(page, ram, cycle.reply.data());
            ++cycle.pagesRead;
            m_registrations.serve(i);
            m_news.tell(m_registrations.oneShot(i));
            tellReadersOfWritten(page, ram);
        }
        // Tested after every entry, pending or not.
        if (cycle.pagesRead >= PageLimit)
            return;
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

QString clsConnectionRouter::Test() const {
    return QStringLiteral("clsConnectionRouter test");
}

} // namespace orvo

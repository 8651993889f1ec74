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

// One-shot pages: waiting for a read, and read in this cycle.
constexpr qint32 Pending = 0;
constexpr qint32 Served = -1;

QString memoryName(bool ram) {
    return ram ? QStringLiteral("RAM") : QStringLiteral("EEPROM");
}

PontisReply refusal(PontisReply::Flag flag, const QString& text) {
    PontisReply reply;
    reply.set(flag);
    reply.setErrorString(text);
    return reply;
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
    m_writes.reserve(size_t(m_writeCapacity));
}

clsConnectionRouter::~clsConnectionRouter() = default;

QByteArray clsConnectionRouter::addressBytes(qint32 address) {
    // Bits above the lowest 16 are dropped; a negative address raises.
    if (address < 0)
        invalid(QStringLiteral("Negative address %1").arg(address));
    return LongToBytes(address & 0xFFFF, 2);
}

PontisReply clsConnectionRouter::closedReply() {
    PontisReply reply;
    reply.setNotAvailable();
    reply.setErrorString(QStringLiteral("Connection router closed"));
    return reply;
}

bool clsConnectionRouter::beyondAddressSpace(qint32 address, qint64 length) {
    return qint64(address) + length > AddressSpace;
}

PontisReply clsConnectionRouter::addressRefusal(qint32 address, qint64 length) {
    return refusal(PontisReply::Range,
                   QStringLiteral("%1 bytes from address %2 end past the %3 bytes the link reaches")
                       .arg(length)
                       .arg(address)
                       .arg(AddressSpace));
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
    if (!m_link)
        return closedReply();
    const PendingRequest pending(*this);
    return m_link->SetPowerMode(Index);
}

void clsConnectionRouter::Disconnect() {
    // Closing may end the transport, which a waiting request still uses.
    whenIdle([this] {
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
    return reply;
}

PontisReply clsConnectionRouter::ReadData(qint32 Address, quint8 Length, bool FromRAM) {
    const QByteArray address = addressBytes(Address);
    // Length 0 asks for one page.
    const qint64 length = Length == 0 ? PageSize : Length;
    if (beyondAddressSpace(Address, length))
        return addressRefusal(Address, length);
    if (!m_link)
        return closedReply();
    const PendingRequest pending(*this);
    return m_link->ReadMemory(address, Length, FromRAM, false);
}

void clsConnectionRouter::logRetry(int failures, const PontisReply& reply) const {
    if (m_retryLogging && m_log)
        m_log->append(QStringLiteral("Retry: %1 %2 %3")
                          .arg(failures)
                          .arg(reply.errorString(), reply.DebugString()));
}

PontisReply clsConnectionRouter::PersistantRead(qint32 Address, bool RAM) {
    const QByteArray address = addressBytes(Address);
    if (beyondAddressSpace(Address, PageSize))
        return addressRefusal(Address, PageSize);
    if (!m_link)
        return closedReply();
    const PendingRequest pending(*this);
    int failures = 0, repeats = 0;
    bool repeat = false;
    PontisReply reply;
    do {
        reply = m_link->ReadMemory(address, 0, RAM, repeat);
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
}

PontisReply clsConnectionRouter::PersistantWrite(qint32 address, const QByteArray& data, bool RAM) {
    return writeWithRetries(address, data, RAM, nullptr);
}

PontisReply clsConnectionRouter::writeWithRetries(qint32 address, const QByteArray& data, bool RAM,
                                                  clsQueuedWrite* queued) {
    const QByteArray bytes = addressBytes(address);
    if (beyondAddressSpace(address, data.size()))
        return addressRefusal(address, data.size());
    if (!m_link)
        return closedReply();
    const PendingRequest pending(*this);
    PontisReply reply;
    int failures = 0;
    do {
        reply = m_link->WriteMemory(bytes, data, RAM);
        if (queued)
            queued->noteAttempt(reply);
        if (reply.isErrorFlagged())
            ++failures;
    } while (reply.isErrorFlagged() && failures < MaxWriteAttempts);
    return reply;
}

PontisReply clsConnectionRouter::WriteData(qint32 address, const QByteArray& data, bool RAM) {
    if (m_cycleReading) {
        PontisReply busy;
        busy.setBusy();
        busy.setErrorString(QStringLiteral("Meter busy with the read cycle"));
        return busy;
    }
    const QByteArray bytes = addressBytes(address);
    if (beyondAddressSpace(address, data.size()))
        return addressRefusal(address, data.size());
    if (!m_link)
        return closedReply();
    const PendingRequest pending(*this);
    m_writeInProgress = true;
    PontisReply reply = m_link->WriteMemory(bytes, data, RAM);
    m_writeInProgress = false;
    return reply;
}

void clsConnectionRouter::RemovePlugins() {
    whenIdle([this] { removeRegistrations(); });
}

// Owners of pending writes are told first: a read one registers while it
// is told goes with the rest.
void clsConnectionRouter::removeRegistrations() {
    endPendingWrites(QStringLiteral("Registrations removed before the write was made"));
    m_periodic.clear();
    m_oneShot.clear();
    m_notifiers.clear();
    m_notifierCount = 0;
    m_notifierOf.clear();
    forgetReaders();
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
    if (qint64(m_writes.size()) >= m_writeCapacity) {
        m_writeCapacity *= 2;
        m_writes.reserve(size_t(m_writeCapacity));
    }
    m_writes.push_back(std::make_shared<clsQueuedWrite>(address, data, RAM, owner));
}

void clsConnectionRouter::emptyWriteQueue() {
    m_writes.clear();
    m_writes.shrink_to_fit();
    m_writeCapacity = InitialWriteCapacity;
    m_writes.reserve(size_t(m_writeCapacity));
}

// ---- page registration -----------------------------------------------------

bool clsConnectionRouter::pageInImage(qint64 page, bool ram) const {
    const qint64 size = ram ? std::min<qint64>(m_ramSize, m_ram.size())
                            : std::min<qint64>(m_eepromSize, m_eeprom.size());
    return page >= 0 && page * PageSize + PageSize <= size;
}

void clsConnectionRouter::logRefusedPage(qint32 page, bool ram) const {
    const QString text = QStringLiteral("Page %1 lies outside the %2 image of %3 bytes")
                             .arg(page)
                             .arg(memoryName(ram))
                             .arg(ram ? m_ramSize : m_eepromSize);
    if (m_log)
        m_log->append(QStringLiteral("RegisterRead refused: ") + text);
}

void clsConnectionRouter::RegisterRead(qint32 Page, bool RAM, QObject* Caller, qint32 Freq) {
    // Refused in the log only: callers of a member without result do not
    // expect it to raise.
    if (!pageInImage(Page, RAM)) {
        logRefusedPage(Page, RAM);
        return;
    }
    const clsUpdateOwner owner(Caller, Freq);
    rememberReader(Page, RAM, Caller);
    if (Freq == 0)
        registerOneShot(Page, RAM, owner);
    else
        registerPeriodic(Page, RAM, owner);
}

void clsConnectionRouter::registerOneShot(qint32 page, bool ram, const clsUpdateOwner& owner) {
    // Only a pending entry takes a new owner: one served in this cycle is
    // tidied away at its end, and the registration with it.
    bool listed = false;
    for (clsPageUpdate& entry : m_oneShot)
        if (entry.Page() == page && entry.RAM() == ram && entry.UpdateFreq() == Pending) {
            entry.AddOwner(owner);
            listed = true;
        }
    if (listed)
        return;
    clsPageUpdate entry;
    entry.Page(page);
    entry.AddOwner(owner);
    entry.RAM(ram);
    entry.UpdateFreq(Pending);
    m_oneShot.push_back(std::move(entry));
}

void clsConnectionRouter::registerPeriodic(qint32 page, bool ram, const clsUpdateOwner& owner) {
    const auto it = std::find_if(m_periodic.begin(), m_periodic.end(), [&](const clsPageUpdate& e) {
        return e.Page() == page && e.RAM() == ram;
    });
    if (it != m_periodic.end()) {
        it->AddOwner(owner);
        return;
    }
    clsPageUpdate entry;
    entry.Page(page);
    entry.UpdateFreq(owner.UpdateFreq());
    entry.RAM(ram);
    entry.AddOwner(owner);
    m_periodic.push_back(std::move(entry));
}

qint16 clsConnectionRouter::UpdateStackCount() const {
    return qint16(std::min<size_t>(m_oneShot.size(), std::numeric_limits<qint16>::max()));
}

// ---- the read cycle --------------------------------------------------------

struct clsConnectionRouter::Cycle {
    PontisReply reply; // the last reply of the cycle; a new one until a request is made
    qint32 pagesRead = 0;
    bool nothingRead = true;
    QString registrantError; // the first error a registrant raised
};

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
        tidyOneShots();
    }
    return cycleReply(cycle);
}

void clsConnectionRouter::containError(Cycle& cycle, const QString& member, const QString& who,
                                       const QString& description) {
    const QString text = registrants::raisedText(member, who, description);
    if (m_log)
        m_log->append(text);
    if (cycle.registrantError.isEmpty())
        cycle.registrantError = text;
}

template <typename Call>
void clsConnectionRouter::callRegistrant(Cycle& cycle, const QString& member,
                                         const QPointer<QObject>& registrant, Call call) {
    // Named after the call, and only on failure; the call may end the
    // registrant, which then reads as gone.
    if (const auto raised = registrants::errorOf(call))
        containError(cycle, member, registrants::name(registrant.data()), *raised);
}

void clsConnectionRouter::deliverNews(Cycle& cycle) {
    // Taken out of the router first: a registrant may register, queue or drop
    // everything while it is told.
    std::vector<clsPluginNotifyer> notifiers;
    notifiers.swap(m_notifiers);
    const size_t count = std::exchange(m_notifierCount, 0);
    // Left over from an earlier cycle and not taken over since.
    notifiers.erase(notifiers.begin() + qsizetype(count), notifiers.end());
    // The owner index is kept from cycle to cycle, as an entry is checked on
    // use; it is only emptied once owners that left crowd it.
    if (size_t(m_notifierOf.size()) > 2 * count + 64)
        m_notifierOf.clear();
    // One argument list for all: refilled for each call.
    QVariantList args;
    for (const clsPluginNotifyer& notifier : notifiers)
        callRegistrant(cycle, QStringLiteral("UpdateValue"), notifier.ownerPointer(),
                       [&notifier, &args] { notifier.Notify(args); });
    // Kept for the next cycle to take over; nothing is added while
    // registrants are told.
    if (m_notifiers.empty())
        m_notifiers.swap(notifiers);
}

const QList<qint32>& clsConnectionRouter::singlePage(qint32 page) {
    QList<qint32>& single = m_singlePage[page];
    if (single.isEmpty())
        single.append(page);
    return single;
}

void clsConnectionRouter::addPageFor(const QPointer<QObject>& ownerPointer, qint32 page,
                                     const QList<qint32>& single) {
    QObject* owner = ownerPointer.data();
    if (!owner)
        return; // nobody to tell
    // The first notifier of the owner. One whose owner has gone is no match,
    // even when a new object now has its address.
    size_t& index = m_notifierOf[owner];
    if (index < m_notifierCount && m_notifiers[index].Owner() == owner) {
        m_notifiers[index].AddPage(page);
        return;
    }
    index = m_notifierCount++;
    if (index < m_notifiers.size())
        m_notifiers[index].startOver(ownerPointer, single);
    else
        m_notifiers.emplace_back(ownerPointer, single);
}

void clsConnectionRouter::tellOwners(const clsPageUpdate& entry) {
    // Looked up once for all the page's owners.
    const QList<qint32> single = singlePage(entry.Page());
    for (const clsUpdateOwner& owner : entry.owners())
        addPageFor(owner.ownerPointer(), entry.Page(), single);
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

bool clsConnectionRouter::readPeriodicPages(Cycle& cycle) {
    for (size_t i = 0; i < m_periodic.size() && !changeWaiting(); ++i) {
        if (!m_periodic[i].IncreaseOrReset(CycleStepMs))
            continue;
        const qint32 page = m_periodic[i].Page();
        const bool ram = m_periodic[i].RAM();
        cycle.reply = readPage(page, ram);
        cycle.nothingRead = false;
        if (cycle.reply.isErrorFlagged())
            return false;
        ++cycle.pagesRead;
        storePage(page, ram, cycle.reply.data());
        tellOwners(m_periodic[i]);
        serveOneShots(page, ram);
        tellReadersOfWritten(page, ram);
    }
    return true;
}

void clsConnectionRouter::serveOneShots(qint32 page, bool ram) {
    for (clsPageUpdate& entry : m_oneShot) {
        if (entry.Page() != page || entry.RAM() != ram)
            continue;
        if (!entry.owners().empty())
            entry.UpdateFreq(Served);
        tellOwners(entry);
    }
}

bool clsConnectionRouter::keepLinkAlive(Cycle& cycle, bool keepAlive) {
    // RAM page 0 only shows that the meter still answers: it is not stored.
    if (keepAlive && cycle.nothingRead && m_oneShot.empty() && !changeWaiting())
        cycle.reply = PersistantRead(0, true);
    return !cycle.reply.isErrorFlagged();
}

void clsConnectionRouter::readOneShotPages(Cycle& cycle) {
    for (size_t i = 0; i < m_oneShot.size() && !changeWaiting(); ++i) {
        if (m_oneShot[i].UpdateFreq() == Pending) {
            const qint32 page = m_oneShot[i].Page();
            const bool ram = m_oneShot[i].RAM();
            cycle.reply = readPage(page, ram);
            if (cycle.reply.isErrorFlagged())
                return;
            storePage(page, ram, cycle.reply.data());
            ++cycle.pagesRead;
            m_oneShot[i].UpdateFreq(Served);
            tellOwners(m_oneShot[i]);
            tellReadersOfWritten(page, ram);
        }
        if (cycle.pagesRead >= PageLimit)
            return;
    }
}

void clsConnectionRouter::performQueuedWrites(Cycle& cycle) {
    bool pendingSeen = false;
    for (size_t i = 0; i < m_writes.size(); ++i) {
        if (changeWaiting())
            return;
        // Held here: the owner may drop the whole queue while it is told.
        const std::shared_ptr<clsQueuedWrite> write = m_writes[i];
        // Done writes neither count nor end the phase: at the limit they would
        // otherwise starve, or be emptied with, the pending writes behind them.
        if (!write->pending())
            continue;
        pendingSeen = true;
        cycle.reply = writeWithRetries(write->Address(), write->data(), write->RAM(), write.get());
        ++cycle.pagesRead;
        if (cycle.reply.isErrorFlagged()) {
            countWriteFailure(cycle, write);
            return;
        }
        markWritten(*write);
        m_cycleReading = false; // the owner may write directly while it is told
        callRegistrant(cycle, QStringLiteral("WriteIsDone"), write->ownerPointer(),
                       [&write] { write->NotifyOwner(); });
        m_cycleReading = true;
        if (cycle.pagesRead >= PageLimit)
            return;
    }
    if (!pendingSeen)
        emptyWriteQueue();
}

// A write that can never succeed would block the queue and fail every cycle
// for as long as the connection lasts: after a few cycles it is given up.
void clsConnectionRouter::countWriteFailure(Cycle& cycle,
                                            const std::shared_ptr<clsQueuedWrite>& write) {
    if (!write->CountFailure())
        return;
    const QString reason = cycle.reply.errorString();
    logWriteEnd(*write,
                QStringLiteral("given up after %1 failed cycles").arg(write->FailedCycles()),
                reason);
    m_cycleReading = false;
    callRegistrant(cycle, QStringLiteral("WriteFailed"), write->ownerPointer(),
                   [&] { write->fail(reason); });
    m_cycleReading = true;
}

void clsConnectionRouter::tidyOneShots() {
    const bool pending =
        std::any_of(m_oneShot.begin(), m_oneShot.end(),
                    [](const clsPageUpdate& e) { return e.UpdateFreq() == Pending; });
    if (!pending)
        m_oneShot.clear();
    else
        std::erase_if(m_oneShot, [](const clsPageUpdate& e) { return e.UpdateFreq() == Served; });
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

#include "comm/connection_router.h"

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

// The job on the wire uses the link and the run reader: it ends first.
clsConnectionRouter::~clsConnectionRouter() {
    m_linkThread.stop();
}

// The router's own refusals: a new reply with one flag and the reason, no
// Failed flag, nothing sent.
PontisReply clsConnectionRouter::refusal(PontisReply::Flag flag, const QString& text) {
    PontisReply reply;
    reply.set(flag);
    reply.setErrorString(text);
    return reply;
}

// Runs a job on the link thread and waits for it; the lines it made are
// logged here. A nested call from the link thread runs at once.
clsConnectionRouter::LinkOutcome clsConnectionRouter::onLink(const LinkJob& job) {
    LinkOutcome outcome;
    PontisLink* link = m_link.get();
    m_linkThread.call([&] { outcome = job(link); });
    takeIn(outcome);
    return outcome;
}

// Every direct request passes here: refused when the link is gone, and
// counted as pending while it waits, so that changes made meanwhile are
// deferred.
PontisReply clsConnectionRouter::direct(const LinkJob& job) {
    if (!m_link)
        return refusal(PontisReply::Unavailable, QStringLiteral("Connection router closed"));
    // It would wait for all of the work, not for one exchange.
    if (m_bulk)
        return refusal(PontisReply::BusyFlag,
                       QStringLiteral("Meter busy with a transfer of many pages"));
    const PendingRequest pending(*this);
    return onLink(job).reply;
}

// A request with an address: it reaches the link as two bytes, so a range
// that ends past them is refused. Bits above the lowest 16 are dropped; a
// negative address raises.
PontisReply clsConnectionRouter::direct(qint32 address, qint64 length, const LinkJob& job) {
    if (address < 0)
        invalid(QStringLiteral("Negative address %1").arg(address));
    if (qint64(address) + length > AddressSpace)
        return rangeRefusal(address, length);
    return direct(job);
}

PontisReply clsConnectionRouter::rangeRefusal(qint32 address, qint64 length) const {
    return refusal(PontisReply::Range,
                   QStringLiteral("%1 bytes from address %2 end past the %3 bytes the link "
                                  "reaches")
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
    return direct([this, Index](PontisLink* link) {
        m_runs.forgetMeter(); // a connection begins or ends
        return LinkOutcome{link->SetPowerMode(Index), {}, {}};
    });
}

void clsConnectionRouter::Disconnect() {
    // Closing may end the transport, which a waiting request still uses.
    whenIdle([this] {
        PontisLink* link = m_link.get();
        m_linkThread.call([this, link] {
            m_runs.forgetMeter();
            if (link)
                link->CloseLink();
        });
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

// A page the image does not hold (any longer): refused as its read.
PontisReply clsConnectionRouter::outsideImage(qint32 page, bool ram) {
    return refusal(
        PontisReply::Range,
        QStringLiteral("Page %1 lies outside the %2 image").arg(page).arg(memoryName(ram)));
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

qint32 clsConnectionRouter::imagePages(bool ram) const {
    const qint64 size = ram ? std::min<qint64>(m_ramSize, m_ram.size())
                            : std::min<qint64>(m_eepromSize, m_eeprom.size());
    return qint32(size / PageSize);
}

bool clsConnectionRouter::pageInImage(qint64 page, bool ram) const {
    return page >= 0 && page < imagePages(ram);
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

QString clsConnectionRouter::Test() const {
    return QStringLiteral("clsConnectionRouter test");
}

} // namespace orvo

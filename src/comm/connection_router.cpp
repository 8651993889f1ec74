#include "comm/connection_router.h"

#include "meter_description/window_api.h"
#include "platform/error.h"
#include "platform/main_log.h"

namespace orvo {

namespace {

[[noreturn]] void invalid(const QString& what) {
    throw Error(errnum::InvalidArgument, QStringLiteral("clsConnectionRouter"), what);
}

} // namespace

clsConnectionRouter::clsConnectionRouter(QObject* parent)
    : QObject(parent), m_link(std::make_unique<PontisLink>()) {
    m_link->setVendorId(1204);
    m_link->setProductId(-3534);
    m_link->setBusAddress(127);
    m_link->setReplyTimeout(250);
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

PontisReply clsConnectionRouter::ChangePowerMode(qint16 Index) {
    m_served = true;
    return m_link ? m_link->SetPowerMode(Index) : closedReply();
}

void clsConnectionRouter::Disconnect() {
    if (m_link)
        m_link->CloseLink();
}

void clsConnectionRouter::setMemSize(qint32 RAM, qint32 EEPROM) {
    if (RAM < 1)
        invalid(QStringLiteral("RAM size below 1"));
    if (EEPROM < 0)
        invalid(QStringLiteral("Negative EEPROM size"));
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
    return m_link ? m_link->ReadMemory(address, Length, FromRAM, false) : closedReply();
}

void clsConnectionRouter::logRetry(int failures, const PontisReply& reply) const {
    if (m_retryLogging && m_log)
        m_log->append(QStringLiteral("Retry: %1 %2 %3")
                          .arg(failures)
                          .arg(reply.errorString(), reply.DebugString()));
}

PontisReply clsConnectionRouter::PersistantRead(qint32 Address, bool RAM) {
    const QByteArray address = addressBytes(Address);
    if (!m_link)
        return closedReply();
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
    const QByteArray bytes = addressBytes(address);
    if (!m_link)
        return closedReply();
    PontisReply reply;
    int failures = 0;
    do {
        reply = m_link->WriteMemory(bytes, data, RAM);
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
    if (!m_link)
        return closedReply();
    m_writeInProgress = true;
    PontisReply reply = m_link->WriteMemory(bytes, data, RAM);
    m_writeInProgress = false;
    return reply;
}

void clsConnectionRouter::RemovePlugins() {}

void clsConnectionRouter::KillMe() {
    RemovePlugins();
    m_link.reset();
}

void clsConnectionRouter::RegisterQueuedWrite(qint32, const QByteArray&, bool, QObject*) {
    throw Error(errnum::InvalidArgument, QStringLiteral("clsConnectionRouter"),
                QStringLiteral("Queued writes are not yet available"));
}

void clsConnectionRouter::RegisterRead(qint32, bool, QObject*, qint32) {
    throw Error(errnum::InvalidArgument, QStringLiteral("clsConnectionRouter"),
                QStringLiteral("Page registration is not yet available"));
}

PontisReply clsConnectionRouter::UpdateMemoryEvent(bool) {
    PontisReply reply;
    reply.setNotAvailable();
    reply.setErrorString(QStringLiteral("The read cycle is not yet available"));
    return reply;
}

qint16 clsConnectionRouter::UpdateStackCount() const { return 0; }

QString clsConnectionRouter::Test() const { return QStringLiteral("clsConnectionRouter test"); }

} // namespace orvo

#include "pontis/link/pontis_link.h"

#include "platform/paths.h"
#include "pontis/link/pontis_config.h"

#include <utility>

namespace orvo {

PontisLink::PontisLink(TransportMaker maker, QObject* parent)
    : QObject(parent), m_maker(std::move(maker)) {}

PontisLink::~PontisLink() {
    CloseLink();
}

void PontisLink::CloseLink() {
    if (m_transport)
        m_transport->close();
    if (m_transport && !m_transport->survivesClose())
        m_transport.reset();
    m_review = true;
}

void PontisLink::setTransport(std::unique_ptr<Transport> transport) {
    if (m_transport)
        m_transport->close();
    m_transport = std::move(transport);
    m_config.reset();
    m_review = false;
}

// A transport that outlives a close would otherwise serve every later
// connection, whatever pontis.ini has been changed to since.
Transport* PontisLink::transport() {
    if (std::exchange(m_review, false) && m_transport && m_config) {
        const PontisConfig config = PontisConfig::load(platform::programFolder());
        if (config == *m_config) {
            m_openNote = config.note; // the log names the file each Connect read
            return m_transport.get();
        }
        m_transport->close();
        m_transport.reset();
        return open(config);
    }
    if (!m_transport)
        return open(PontisConfig::load(platform::programFolder()));
    return m_transport.get();
}

Transport* PontisLink::open(const PontisConfig& config) {
    m_openError.clear();
    m_openNote = config.note;
    m_transport = m_maker ? m_maker(config, m_settings, &m_openError) : nullptr;
    if (!m_transport && m_openError.isEmpty())
        m_openError = QStringLiteral("no transport can be made");
    m_config.reset();
    if (m_transport)
        m_config = config;
    return m_transport.get();
}

bool PontisLink::simulated() const {
    return m_transport && m_transport->simulated();
}

QString PontisLink::description() const {
    return m_transport ? m_transport->description() : QStringLiteral("no link");
}

QString PontisLink::takeOpenNote() {
    return std::exchange(m_openNote, QString());
}

PontisReply PontisLink::notOpen() const {
    // The reason the link could not be opened is what the user needs to see.
    return PontisReply::failure(
        PontisReply::Lost | PontisReply::Down,
        m_openError.isEmpty() ? QStringLiteral("No link device") : m_openError, m_openError);
}

// A memory request: refused unless the address is two bytes and the link
// opens; otherwise handed to the transport with the address as one word.
template <typename Request>
PontisReply PontisLink::atAddress(const QByteArray& address, Request request) {
    if (address.size() != 2)
        return PontisReply::failure(0, QStringLiteral("Invalid address"),
                                    QStringLiteral("an address is two bytes"));
    Transport* t = transport();
    if (!t)
        return notOpen();
    return request(
        *t, static_cast<std::uint16_t>((std::uint8_t(address[0]) << 8) | std::uint8_t(address[1])));
}

PontisReply PontisLink::SetPowerMode(qint16 index) {
    Transport* t = transport();
    return t ? t->setPowerMode(index) : notOpen();
}

PontisReply PontisLink::ReadMemory(const QByteArray& address, quint8 length, bool ram,
                                   bool repeat) {
    return atAddress(address, [&](Transport& t, std::uint16_t a) {
        return t.readMemory(a, length, ram, repeat);
    });
}

PontisReply PontisLink::WriteMemory(const QByteArray& address, const QByteArray& data, bool ram) {
    return atAddress(address,
                     [&](Transport& t, std::uint16_t a) { return t.writeMemory(a, data, ram); });
}

} // namespace orvo

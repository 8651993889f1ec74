#include "emulated_line.h"

#include <algorithm>

namespace orvo {

namespace {

qint64 nanoseconds(std::chrono::nanoseconds t) {
    return static_cast<qint64>(t.count());
}

} // namespace

EmulatedLine::EmulatedLine(EmulatorPort& port, QObject* parent) : QObject(parent), m_port(port) {
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &EmulatedLine::service);
    connect(&m_port, &EmulatorPort::received, this, &EmulatedLine::onPortReceived);
}

// A chunk arrives whole once its last character has crossed: the far end
// wrote it at once, so its first character left about now.
void EmulatedLine::onPortReceived(const QByteArray& bytes) {
    m_bytesIn += quint64(bytes.size());
    if (!m_timing.paced() && m_inbound.empty()) {
        Q_EMIT received(bytes);
        return;
    }
    const qint64 arrival =
        std::max(now(), m_inboundFreeNs) + nanoseconds(m_timing.wireTime(bytes.size()));
    m_inboundFreeNs = arrival;
    m_inbound.push_back({arrival, bytes, 0, m_port.generation()});
    arm();
}

void EmulatedLine::write(const QByteArray& bytes) {
    if (m_timing.instant() && m_outbound.empty()) {
        m_bytesOut += quint64(bytes.size());
        m_port.write(bytes);
        return;
    }
    const qint64 start = std::max(now(), m_outboundFreeNs);
    m_outboundFreeNs = start + nanoseconds(m_timing.wireTime(bytes.size()));
    m_outbound.push_back({start, bytes, 0, m_port.generation()});
    arm();
}

// Bytes queued for a port that has been unplugged since are lost with it.
bool EmulatedLine::current(const Piece& piece) const {
    return m_port.isOpen() && piece.generation == m_port.generation();
}

void EmulatedLine::service() {
    deliverInbound(now());
    deliverOutbound(now());
    arm();
}

void EmulatedLine::deliverInbound(qint64 nowNs) {
    while (!m_inbound.empty() && m_inbound.front().startNs <= nowNs) {
        const Piece piece = std::move(m_inbound.front());
        m_inbound.pop_front();
        // Serving it may unplug the port or queue a reply: nothing of the
        // queue is held across the signal.
        if (current(piece))
            Q_EMIT received(piece.bytes);
    }
}

// Characters of the piece that have reached the far end by nowNs: the
// adapter hands each on latencyMs after it crossed the line.
qsizetype EmulatedLine::dueCharacters(const Piece& piece, qint64 nowNs) const {
    const qint64 elapsed = nowNs - piece.startNs - qint64(m_timing.latencyMs) * 1'000'000;
    if (elapsed < 0)
        return 0;
    if (!m_timing.paced())
        return piece.bytes.size();
    const qint64 crossed =
        elapsed * m_timing.paceBaud / (qint64(m_timing.bitsPerCharacter) * 1'000'000'000);
    return qsizetype(std::min<qint64>(crossed, piece.bytes.size()));
}

void EmulatedLine::deliverOutbound(qint64 nowNs) {
    while (!m_outbound.empty()) {
        Piece& piece = m_outbound.front();
        if (!current(piece)) {
            m_outbound.pop_front();
            continue;
        }
        const qsizetype due = dueCharacters(piece, nowNs);
        if (due > piece.sent) {
            const QByteArray bytes = piece.bytes.mid(piece.sent, due - piece.sent);
            piece.sent = due;
            m_bytesOut += quint64(bytes.size());
            m_port.write(bytes);
        }
        if (piece.sent < piece.bytes.size())
            return;
        m_outbound.pop_front();
    }
}

// The wire time is rounded down; one nanosecond more is never early.
qint64 EmulatedLine::outboundDueNs(const Piece& piece) const {
    return piece.startNs + nanoseconds(m_timing.wireTime(piece.sent + 1)) +
           qint64(m_timing.latencyMs) * 1'000'000 + 1;
}

// Wakes up when the next character is due, in either direction.
void EmulatedLine::arm() {
    qint64 next = -1;
    if (!m_inbound.empty())
        next = m_inbound.front().startNs;
    if (!m_outbound.empty()) {
        const qint64 out = outboundDueNs(m_outbound.front());
        next = next < 0 ? out : std::min(next, out);
    }
    if (next < 0) {
        m_timer.stop();
        return;
    }
    const qint64 waitNs = std::max<qint64>(0, next - now());
    m_timer.start(int((waitNs + 999'999) / 1'000'000));
}

} // namespace orvo

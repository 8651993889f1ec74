#include "emulated_line.h"

#include <algorithm>
#include <thread>

namespace orvo {

namespace {

// A far end that writes faster than the paced line carries finds the rest
// lost past this, as a UART's receive buffer overruns.
constexpr qsizetype MaxInboundQueued = 64 * 1024;

constexpr qint64 Millisecond = 1'000'000;
// Qt's timers keep whole milliseconds. The last stretch before bytes are due
// is slept precisely instead, so that an exchange takes the line's time and
// not up to a millisecond more in each direction.
constexpr qint64 SleepWithinNs = 2 * Millisecond;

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
    if (m_inboundQueued + bytes.size() > MaxInboundQueued)
        return;
    const qint64 arrival =
        std::max(now(), m_inboundFreeNs) + nanoseconds(m_timing.wireTime(bytes.size()));
    m_inboundFreeNs = arrival;
    m_inboundQueued += bytes.size();
    m_inbound.push_back({arrival, bytes, 0, m_port.generation()});
    m_timer.start(0);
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
    m_timer.start(0);
}

// Bytes queued for a port that has been unplugged since are lost with it.
bool EmulatedLine::current(const Piece& piece) const {
    return m_port.isOpen() && piece.generation == m_port.generation();
}

void EmulatedLine::service() {
    for (;;) {
        deliverInbound(now());
        deliverOutbound(now());
        const qint64 next = nextDueNs();
        if (next < 0)
            return;
        const qint64 waitNs = next - now();
        if (waitNs > SleepWithinNs) {
            // Wakes a little early; the rest is slept above.
            m_timer.start(int(waitNs / Millisecond) - 1);
            return;
        }
        if (waitNs > 0)
            std::this_thread::sleep_for(std::chrono::nanoseconds(waitNs));
    }
}

void EmulatedLine::deliverInbound(qint64 nowNs) {
    while (!m_inbound.empty() && m_inbound.front().startNs <= nowNs) {
        const Piece piece = std::move(m_inbound.front());
        m_inbound.pop_front();
        m_inboundQueued -= piece.bytes.size();
        // Serving it may unplug the port or queue a reply: nothing of the
        // queue is held across the signal.
        if (current(piece))
            Q_EMIT received(piece.bytes);
    }
}

// Characters of the piece that have reached the far end by nowNs: the
// adapter hands each on latencyMs after it crossed the line.
qsizetype EmulatedLine::dueCharacters(const Piece& piece, qint64 nowNs) const {
    const qint64 elapsed = nowNs - piece.startNs - qint64(m_timing.latencyMs) * Millisecond;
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

// When the first `characters` of an outbound piece have reached the far end.
// The wire time is rounded down; one nanosecond more is never early.
qint64 EmulatedLine::dueNs(const Piece& piece, qsizetype characters) const {
    return piece.startNs + nanoseconds(m_timing.wireTime(characters)) +
           qint64(m_timing.latencyMs) * Millisecond + 1;
}

// When bytes are next due in either direction; -1 when none are on the way.
// An outbound piece is written in steps of a millisecond or more, and its
// last character on time: the far end needs the frame whole, not each
// character on its own.
qint64 EmulatedLine::nextDueNs() const {
    qint64 next = -1;
    const auto consider = [&next](qint64 t) { next = next < 0 ? t : std::min(next, t); };
    if (!m_inbound.empty())
        consider(m_inbound.front().startNs);
    if (!m_outbound.empty()) {
        const Piece& piece = m_outbound.front();
        consider(std::min(dueNs(piece, piece.bytes.size()),
                          std::max(dueNs(piece, piece.sent + 1), now() + Millisecond)));
    }
    return next;
}

} // namespace orvo

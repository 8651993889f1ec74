#pragma once

#include "emulator_port.h"
#include "pontis/simulated_meter/line_timing.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>

namespace orvo {

// The line between the emulated meter and the far end. A pseudo-terminal
// carries bytes at once; with a LineTiming it behaves like an adapter and a
// UART: a request reaches the meter once its characters have crossed the
// line, a reply leaves at the line rate and reaches the far end after the
// adapter's latency. Counts the bytes that crossed, both ways.
class EmulatedLine : public QObject {
    Q_OBJECT

public:
    explicit EmulatedLine(EmulatorPort& port, QObject* parent = nullptr);

    void setTiming(const LineTiming& timing) { m_timing = timing; }
    const LineTiming& timing() const { return m_timing; }
    // Sends bytes to the far end as the timing allows.
    void write(const QByteArray& bytes);
    quint64 bytesIn() const { return m_bytesIn; }
    quint64 bytesOut() const { return m_bytesOut; }

Q_SIGNALS:
    // Bytes from the far end, once the line has carried them to the meter.
    void received(const QByteArray& bytes);

private:
    // Bytes on their way: inbound ones arrive whole at startNs; outbound
    // ones leave one character after another from startNs on.
    struct Piece {
        qint64 startNs = 0;
        QByteArray bytes;
        qsizetype sent = 0;
        int generation = 0;
    };

    void onPortReceived(const QByteArray& bytes);
    void service();
    void deliverInbound(qint64 nowNs);
    void deliverOutbound(qint64 nowNs);
    qsizetype dueCharacters(const Piece& piece, qint64 nowNs) const;
    qint64 dueNs(const Piece& piece, qsizetype characters) const;
    qint64 nextDueNs() const;
    bool current(const Piece& piece) const;
    qint64 now() const { return m_clock.nsecsElapsed(); }

    EmulatorPort& m_port;
    LineTiming m_timing;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Piece> m_inbound, m_outbound;
    // When the line in each direction is free again.
    qint64 m_inboundFreeNs = 0, m_outboundFreeNs = 0;
    qsizetype m_inboundQueued = 0;
    quint64 m_bytesIn = 0, m_bytesOut = 0;
};

} // namespace orvo

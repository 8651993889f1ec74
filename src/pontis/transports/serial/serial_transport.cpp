/*
 * Implements the Transport calls over a SerialPort. Each call builds a LinkRequest, and exchange
 * sends it as one frame with a fresh sequence number. awaitReply then reads and decodes until a
 * reply frame arrives with the configured bus address and that sequence, and interpret turns it
 * into a PontisReply. The write and the wait each get their own deadline of timeoutMs. The port,
 * the decoder, the 8-bit sequence counter, the counters and the last lost reason are kept across
 * calls; once the port is lost it stays closed, and every later call answers with lostReply.
 */
#include "pontis/transports/serial/serial_transport.h"

namespace orvo {

namespace {

constexpr int MaxReasonBytes = 200;

// Text from the far end: bounded and printable, whatever arrived.
QString reasonText(const QByteArray& payload) {
    QString text = QString::fromUtf8(payload.left(MaxReasonBytes));
    for (QChar& c : text)
        if (!c.isPrint())
            c = QLatin1Char('?');
    return text;
}

} // namespace

SerialTransport::SerialTransport(const QString& device, const SerialLine& line,
                                 const LinkSettings& settings)
    : m_device(device), m_line(line), m_settings(settings) {}

std::unique_ptr<SerialTransport> SerialTransport::open(const QString& device,
                                                       const SerialLine& line,
                                                       const LinkSettings& settings,
                                                       QString* error) {
    // Built with new because the constructor is private.
    std::unique_ptr<SerialTransport> t(new SerialTransport(device, line, settings));
    // On failure the unopened transport is destroyed and *error carries SerialPort's message.
    if (!t->m_port.open(device, line, error))
        return nullptr;
    return t;
}

void SerialTransport::close() {
    m_port.close();
}

QString SerialTransport::description() const {
    return QStringLiteral("serial line %1 (%2 %3)")
        .arg(m_device)
        .arg(m_line.baudRate)
        .arg(m_line.frameText());
}

int SerialTransport::timeoutMs() const {
    // A zero or negative setting falls back to DefaultTimeoutMs (250 ms).
    return m_settings.replyTimeoutMs > 0 ? m_settings.replyTimeoutMs : DefaultTimeoutMs;
}

PontisReply SerialTransport::setPowerMode(std::int16_t index) {
    return exchange(LinkRequest::makePowerMode(index));
}

PontisReply SerialTransport::readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                                        bool repeat) {
    return exchange(LinkRequest::makeRead(address, length, ram, repeat));
}

PontisReply SerialTransport::writeMemory(std::uint16_t address, const QByteArray& data, bool ram) {
    const LinkRequest request = LinkRequest::makeWrite(address, data, ram);
    // Checked before anything is sent; the request is built first only so that the message can
    // describe it. The failure carries no flags.
    if (data.size() > LinkRequest::MaxWriteData)
        return PontisReply::failure(0, QStringLiteral("Write too long for the link"),
                                    QStringLiteral("%1: at most %2 bytes fit one frame")
                                        .arg(context(request))
                                        .arg(LinkRequest::MaxWriteData));
    return exchange(request);
}

QString SerialTransport::context(const LinkRequest& request) const {
    return QStringLiteral("%1 on %2").arg(request.describe(), m_device);
}

PontisReply SerialTransport::unanswered(PontisReply reply) {
    // Adds Unanswered and keeps the flags and texts already set.
    reply.set(PontisReply::Unanswered);
    return reply;
}

PontisReply SerialTransport::lostReply() const {
    // The detail is the reason recorded at the last loss; after close() without a loss it may be
    // empty.
    return PontisReply::failure(PontisReply::Lost | PontisReply::Down,
                                QStringLiteral("Link device lost"), m_lostReason);
}

PontisReply SerialTransport::exchange(const LinkRequest& request) {
    if (!m_port.isOpen())
        return lostReply();
    // The pre-increment wraps the uint8_t: the first request uses 1, and 255 is followed by 0.
    const std::uint8_t sequence = ++m_sequence;
    const QByteArray wire = request.toFrame(m_settings.busAddress, sequence).encode();
    // Counts every attempt, including ones that then fail to send.
    ++m_counters.requests;
    // Whatever is left over from an earlier exchange (a late reply, noise)
    // is not the answer to this request.
    m_port.discardInput();
    // Resetting the decoder drops a frame half-decoded in an earlier exchange, so it cannot join
    // the bytes of this reply.
    m_decoder.reset();
    const SerialPort::Status sent = m_port.writeAll(wire, QDeadlineTimer(timeoutMs()));
    if (sent == SerialPort::Status::Lost) {
        m_lostReason = m_port.lostReason();
        return lostReply();
    }
    // Counts the whole frame even when a time-out may have stopped part of it.
    m_counters.bytesSent += wire.size();
    // Failures before the frame is fully out carry no Unanswered flag; losses and time-outs while
    // waiting for the reply do.
    if (sent == SerialPort::Status::TimedOut)
        return PontisReply::failure(PontisReply::TimeOut | PontisReply::Down,
                                    QStringLiteral("Link device does not take data"),
                                    context(request));
    return awaitReply(request, sequence);
}

PontisReply SerialTransport::awaitReply(const LinkRequest& request, std::uint8_t sequence) {
    // The reply gets a full time-out of its own, counted from here, apart from the write's.
    const QDeadlineTimer deadline(timeoutMs());
    bool corrupt = false;
    QByteArray received;
    for (;;) {
        // Cleared on each pass so that the counters and the decoder see only the new bytes.
        received.clear();
        const SerialPort::Status status = m_port.readSome(received, deadline);
        if (status == SerialPort::Status::Lost) {
            m_lostReason = m_port.lostReason();
            return unanswered(lostReply());
        }
        if (status == SerialPort::Status::TimedOut)
            return noReply(request, corrupt, m_decoder.midFrame());
        m_counters.bytesReceived += received.size();
        for (const LinkFrameDecoder::Event& e : m_decoder.feed(received)) {
            if (!e.ok()) {
                // It may have been noise before the reply: keep listening.
                corrupt = true;
                continue;
            }
            // Replies to other meters, to earlier requests, or echoes.
            if (e.frame.address != m_settings.busAddress || e.frame.sequence != sequence ||
                !e.frame.isReply())
                continue;
            // The first matching frame ends the wait; any events after it in the same batch are
            // discarded with the decoder's next reset.
            return interpret(e.frame, request);
        }
    }
}

PontisReply SerialTransport::noReply(const LinkRequest& request, bool corrupt, bool partial) const {
    const QString where = context(request);
    // Corruption outranks an unfinished frame, which outranks silence: a bad checksum followed by
    // nothing is reported as "Corrupted", without the TimeOut flag.
    if (corrupt)
        return PontisReply::failure(PontisReply::Unanswered,
                                    QStringLiteral("Corrupted reply from meter"),
                                    where + QStringLiteral(": checksum or framing error"));
    if (partial)
        return PontisReply::failure(
            PontisReply::TimeOut | PontisReply::Unanswered,
            QStringLiteral("Incomplete reply from meter"),
            where + QStringLiteral(": reply unfinished after %1 ms").arg(timeoutMs()));
    return PontisReply::failure(PontisReply::TimeOut | PontisReply::Silent |
                                    PontisReply::Unanswered,
                                QStringLiteral("Meter did not answer"),
                                where + QStringLiteral(": no reply within %1 ms").arg(timeoutMs()));
}

PontisReply SerialTransport::interpret(const LinkFrame& reply, const LinkRequest& request) const {
    const QString where = context(request);
    if (reply.is(LinkCode::Ok)) {
        // An Ok payload must be exactly replyLength() bytes for a Read and empty otherwise: a read
        // due 4 bytes that gets 3 yields "3 bytes where 4 were due".
        const int expected = request.code == LinkCode::Read ? request.replyLength() : 0;
        if (reply.payload.size() != expected)
            return PontisReply::failure(PontisReply::Unanswered,
                                        QStringLiteral("Malformed reply from meter"),
                                        QStringLiteral("%1: %2 bytes where %3 were due")
                                            .arg(where)
                                            .arg(reply.payload.size())
                                            .arg(expected));
        PontisReply ok;
        // Data is attached only when a read expects bytes.
        if (expected > 0)
            ok.setData(reply.payload);
        return ok;
    }
    if (reply.is(LinkCode::Repeat))
        return PontisReply::failure(PontisReply::Repeat,
                                    QStringLiteral("Meter asked to repeat the request"), where);
    if (reply.is(LinkCode::Refused)) {
        // The refusal's payload text becomes the message, and an empty payload falls back to the
        // generic text.
        const QString reason = reasonText(reply.payload);
        return PontisReply::failure(
            0, reason.isEmpty() ? QStringLiteral("Meter refused the request") : reason, where);
    }
    if (reply.is(LinkCode::BadRequest))
        return PontisReply::failure(0, QStringLiteral("Meter rejected the request"),
                                    where + QStringLiteral(": ") + reasonText(reply.payload));
    // The unknown code is shown zero-padded to two hex digits: code 7 gives "0x07".
    return PontisReply::failure(PontisReply::Unanswered,
                                QStringLiteral("Malformed reply from meter"),
                                QStringLiteral("%1: unknown reply code 0x%2")
                                    .arg(where)
                                    .arg(reply.code, 2, 16, QLatin1Char('0')));
}

} // namespace orvo

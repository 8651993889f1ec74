#pragma once

#include "pontis/link/transport.h"
#include "pontis/protocol/link_frame_decoder.h"
#include "pontis/protocol/link_request.h"
#include "pontis/transports/serial/serial_port.h"

#include <QDeadlineTimer>
#include <memory>

namespace orvo {

// Talks the link protocol (docs/link-protocol.md) over a tty: one request
// frame out, one matching reply frame back within the reply time-out.
// A device that vanishes ends the transport: every later request answers
// "lost" until the link is closed and opened again.
class SerialTransport : public Transport {
public:
    struct Counters {
        quint64 bytesSent = 0;
        quint64 bytesReceived = 0;
        quint64 requests = 0;
    };

    static constexpr int DefaultTimeoutMs = 250;

    // Null with *error set when the device cannot be opened.
    static std::unique_ptr<SerialTransport> open(const QString& device, const SerialLine& line,
                                                 const LinkSettings& settings, QString* error);

    PontisReply setPowerMode(std::int16_t index) override;
    PontisReply readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                           bool repeat) override;
    PontisReply writeMemory(std::uint16_t address, const QByteArray& data, bool ram) override;
    void close() override;
    QString description() const override;

    const QString& device() const { return m_device; }
    const SerialLine& line() const { return m_line; }
    const Counters& counters() const { return m_counters; }

private:
    SerialTransport(const QString& device, const SerialLine& line, const LinkSettings& settings);

    PontisReply exchange(const LinkRequest& request);
    PontisReply awaitReply(const LinkRequest& request, std::uint8_t sequence);
    PontisReply interpret(const LinkFrame& reply, const LinkRequest& request) const;
    PontisReply noReply(const LinkRequest& request, bool corrupt, bool partial) const;
    PontisReply lostReply() const;
    // A request that went out and got no answer that could be read.
    static PontisReply unanswered(PontisReply reply);
    QString context(const LinkRequest& request) const;
    int timeoutMs() const;

    SerialPort m_port;
    QString m_device;
    SerialLine m_line;
    LinkSettings m_settings;
    LinkFrameDecoder m_decoder;
    std::uint8_t m_sequence = 0;
    Counters m_counters;
    QString m_lostReason;
};

} // namespace orvo

#pragma once

#include "pontis/link/pontis_reply.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace orvo {

// Settings a link hands to its transport, as configured on PontisLink.
struct LinkSettings {
    std::int32_t vendorId = 0;
    std::int32_t productId = 0;
    std::uint8_t busAddress = 0;     // the meter's address on the link
    std::int32_t replyTimeoutMs = 0; // how long to wait for a reply
};

// One way of reaching a meter: the in-process simulated meter or a serial line.
// Every failure comes back as a flagged reply; nothing throws.
class Transport {
public:
    virtual ~Transport() = default;
    virtual PontisReply setPowerMode(std::int16_t index) = 0;
    // length 0 asks for one 16-byte page.
    virtual PontisReply readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                                   bool repeat) = 0;
    virtual PontisReply writeMemory(std::uint16_t address, const QByteArray& data, bool ram) = 0;
    virtual void close() = 0;
    // Whether the transport stays usable after close(): the in-process meter
    // outlives the link, as a real meter does when its link is reopened.
    virtual bool survivesClose() const { return false; }
    // Whether the meter behind it is the simulated one and no real meter.
    virtual bool simulated() const { return false; }
    // How the meter is reached, for the log: "serial line /dev/ttyACM0 ...".
    virtual QString description() const { return QStringLiteral("a link of its own"); }
};

} // namespace orvo

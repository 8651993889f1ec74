#pragma once

#include "pontis/link/pontis_reply.h"
#include "pontis/protocol/link_frame.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace orvo {

// A request as the link carries it: built by the serial transport, read back
// by the meter emulator. Payloads are laid out in docs/link-protocol.md.
class LinkRequest {
public:
    static constexpr int PageSize = 16;
    static constexpr int MaxWriteData = LinkFrame::MaxPayload - 3;

    LinkCode code = LinkCode::PowerMode;
    std::int16_t powerMode = 0;
    std::uint16_t address = 0;
    std::uint8_t length = 0; // read: 0 asks for one page
    bool ram = false;
    bool repeat = false;
    QByteArray data; // write

    static LinkRequest makePowerMode(std::int16_t index);
    static LinkRequest makeRead(std::uint16_t address, std::uint8_t length, bool ram, bool repeat);
    static LinkRequest makeWrite(std::uint16_t address, const QByteArray& data, bool ram);

    QByteArray payload() const;
    LinkFrame toFrame(std::uint8_t busAddress, std::uint8_t sequence) const;
    // Null when the frame is not a well-formed request.
    static std::optional<LinkRequest> fromFrame(const LinkFrame& frame);
    // The frame a meter sends back with its answer: done with the bytes read,
    // repeat, or refused with the reason. Null when the answer is silence (a
    // time-out, a silent meter, a lost interface).
    static std::optional<LinkFrame> replyFrame(const PontisReply& answer, std::uint8_t busAddress,
                                               std::uint8_t sequence);

    // Read: the number of bytes the reply must carry.
    int replyLength() const { return length == 0 ? PageSize : length; }
    // "read RAM 0x0010 (16 bytes)", for diagnostic texts.
    QString describe() const;
};

} // namespace orvo

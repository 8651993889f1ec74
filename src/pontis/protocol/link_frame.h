#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace orvo {

// The third byte of a frame: requests below 0x80, replies from 0x80 on, so
// that a device never takes an echoed reply for a request.
enum class LinkCode : std::uint8_t {
    PowerMode = 0x01,
    Read = 0x02,
    Write = 0x03,
    Ok = 0x80,
    Repeat = 0x81,
    Refused = 0x82,
    BadRequest = 0x83,
};

// One frame of the serial link (docs/link-protocol.md): bus address, sequence
// number, code and payload, closed by a CRC-16 and carried COBS-encoded
// between two zero bytes. The zero bytes make resynchronisation after garbage
// a matter of waiting for the next zero.
class LinkFrame {
public:
    static constexpr int HeaderSize = 3;
    static constexpr int ChecksumSize = 2;
    // A write of 255 data bytes: address (2), flags (1) and the data.
    static constexpr int MaxPayload = 258;
    static constexpr int MaxBody = HeaderSize + MaxPayload + ChecksumSize;
    // COBS adds one byte per started run of 254.
    static constexpr int MaxEncoded = MaxBody + MaxBody / 254 + 1;

    enum class Error { None, Malformed, Checksum };

    std::uint8_t address = 0;
    std::uint8_t sequence = 0;
    std::uint8_t code = 0;
    QByteArray payload;

    bool isReply() const { return code >= 0x80; }
    bool is(LinkCode c) const { return code == static_cast<std::uint8_t>(c); }

    // The bytes on the wire, both zero delimiters included; empty when the
    // payload is longer than MaxPayload.
    QByteArray encode() const;
    // Decodes what stood between two zero bytes (without them).
    static std::optional<LinkFrame> decode(const QByteArray& stuffed, Error* error = nullptr);
    // CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF.
    static std::uint16_t checksum(const char* data, qsizetype size);
};

} // namespace orvo

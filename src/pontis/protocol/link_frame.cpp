/*
 * Turns a LinkFrame into wire bytes and back. encode lays out address, sequence, code and payload,
 * appends the CRC-16 high byte first, COBS-stuffs the result and wraps it in zero bytes. decode
 * caps the length, unstuffs, checks the size range, compares the CRC and splits the body into
 * fields. The CRC table is built at compile time and is used through checksum by both directions.
 */
#include "pontis/protocol/link_frame.h"

#include <array>

namespace orvo {

namespace {

// Entry i is the CRC of byte i alone: the byte is shifted through eight steps, XORing the
// polynomial 0x1021 whenever the top bit is set before the shift.
constexpr std::array<std::uint16_t, 256> makeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> CrcTable = makeCrcTable();

// Consistent overhead byte stuffing: no zero byte is left in the output.
QByteArray stuff(const QByteArray& body) {
    QByteArray out;
    out.reserve(body.size() + body.size() / 254 + 2);
    // codeAt holds the placeholder for the current block's code byte; run is one more than the
    // non-zero bytes copied since it. Example: 11 00 22 becomes 02 11 02 22, and an empty body
    // becomes 01.
    qsizetype codeAt = out.size();
    out.append('\0');
    std::uint8_t run = 1;
    for (const char c : body) {
        if (c != '\0') {
            out.append(c);
            ++run;
        }
        // A block also closes after 254 non-zero bytes (run 0xFF), whose code then stands for no
        // zero.
        if (c == '\0' || run == 0xFF) {
            out[codeAt] = static_cast<char>(run);
            codeAt = out.size();
            out.append('\0');
            run = 1;
        }
    }
    out[codeAt] = static_cast<char>(run);
    return out;
}

std::optional<QByteArray> unstuff(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    qsizetype i = 0;
    while (i < in.size()) {
        const auto run = static_cast<std::uint8_t>(in[i++]);
        // A zero code, or a code promising more bytes than remain, makes the input malformed.
        if (run == 0 || i + run - 1 > in.size())
            return std::nullopt;
        for (int k = 1; k < run; ++k) {
            if (in[i] == '\0')
                return std::nullopt;
            out.append(in[i++]);
        }
        // A short run stands for a zero byte, except at the very end.
        if (run < 0xFF && i < in.size())
            out.append('\0');
    }
    return out;
}

} // namespace

std::uint16_t LinkFrame::checksum(const char* data, qsizetype size) {
    std::uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>(
            (crc << 8) ^ CrcTable[((crc >> 8) ^ static_cast<std::uint8_t>(data[i])) & 0xFF]);
    return crc;
}

QByteArray LinkFrame::encode() const {
    if (payload.size() > MaxPayload)
        return {};
    QByteArray body;
    body.reserve(HeaderSize + payload.size() + ChecksumSize);
    body.append(static_cast<char>(address));
    body.append(static_cast<char>(sequence));
    body.append(static_cast<char>(code));
    body.append(payload);
    const std::uint16_t crc = checksum(body.constData(), body.size());
    body.append(static_cast<char>(crc >> 8));
    body.append(static_cast<char>(crc & 0xFF));
    QByteArray wire(1, '\0');
    wire.append(stuff(body));
    wire.append('\0');
    return wire;
}

std::optional<LinkFrame> LinkFrame::decode(const QByteArray& stuffed, Error* error) {
    auto fail = [error](Error e) -> std::optional<LinkFrame> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    // Checking the length before unstuffing bounds the work spent on a long garbage run.
    if (stuffed.size() > MaxEncoded)
        return fail(Error::Malformed);
    const std::optional<QByteArray> body = unstuff(stuffed);
    // The body must hold at least 5 bytes (header and CRC) and at most MaxBody, 263.
    if (!body || body->size() < HeaderSize + ChecksumSize || body->size() > MaxBody)
        return fail(Error::Malformed);
    const qsizetype crcAt = body->size() - ChecksumSize;
    const auto sent = static_cast<std::uint16_t>((std::uint8_t(body->at(crcAt)) << 8) |
                                                 std::uint8_t(body->at(crcAt + 1)));
    if (checksum(body->constData(), crcAt) != sent)
        return fail(Error::Checksum);
    LinkFrame frame;
    frame.address = static_cast<std::uint8_t>(body->at(0));
    frame.sequence = static_cast<std::uint8_t>(body->at(1));
    frame.code = static_cast<std::uint8_t>(body->at(2));
    frame.payload = body->mid(HeaderSize, crcAt - HeaderSize);
    if (error)
        *error = Error::None;
    return frame;
}

} // namespace orvo

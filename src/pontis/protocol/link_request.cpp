/*
 * Converts between LinkRequest values and the payload of a link frame. The make functions fill one
 * kind of request; payload and toFrame encode it with big-endian words and a flags byte; fromFrame
 * parses a received frame back, accepting only exact layouts. replyFrame maps a PontisReply to the
 * answering frame, or to none, and describe renders a request for the log.
 */
#include "pontis/protocol/link_request.h"

namespace orvo {

namespace {

constexpr std::uint8_t FlagRam = 0x01;
// A refusal's reason is cut here: the far end shows it, it needs no more.
constexpr int MaxReasonBytes = 200;
constexpr std::uint8_t FlagRepeat = 0x02;

// The cast to unsigned keeps a byte such as 0x80 from sign-extending when wordAt shifts it.
std::uint8_t byteAt(const QByteArray& bytes, qsizetype i) {
    return static_cast<std::uint8_t>(bytes.at(i));
}

// Big-endian: bytes 12 34 read as 0x1234; appendWord writes the same order.
std::uint16_t wordAt(const QByteArray& bytes, qsizetype i) {
    return static_cast<std::uint16_t>((byteAt(bytes, i) << 8) | byteAt(bytes, i + 1));
}

void appendWord(QByteArray& bytes, std::uint16_t word) {
    bytes.append(static_cast<char>(word >> 8));
    bytes.append(static_cast<char>(word & 0xFF));
}

} // namespace

LinkRequest LinkRequest::makePowerMode(std::int16_t index) {
    LinkRequest r;
    r.code = LinkCode::PowerMode;
    r.powerMode = index;
    return r;
}

LinkRequest LinkRequest::makeRead(std::uint16_t address, std::uint8_t length, bool ram,
                                  bool repeat) {
    LinkRequest r;
    r.code = LinkCode::Read;
    r.address = address;
    r.length = length;
    r.ram = ram;
    r.repeat = repeat;
    return r;
}

LinkRequest LinkRequest::makeWrite(std::uint16_t address, const QByteArray& data, bool ram) {
    LinkRequest r;
    r.code = LinkCode::Write;
    r.address = address;
    r.data = data;
    r.ram = ram;
    return r;
}

QByteArray LinkRequest::payload() const {
    QByteArray p;
    // Flags byte: bit 0 RAM, bit 1 repeat; a RAM read with repeat sends 0x03.
    const auto flags = static_cast<char>((ram ? FlagRam : 0) | (repeat ? FlagRepeat : 0));
    switch (code) {
    case LinkCode::PowerMode:
        // The signed index goes out as its two's-complement word, so -1 becomes FF FF.
        appendWord(p, static_cast<std::uint16_t>(powerMode));
        break;
    case LinkCode::Read:
        appendWord(p, address);
        p.append(static_cast<char>(length));
        p.append(flags);
        break;
    case LinkCode::Write:
        // A write of 255 data bytes reaches the 258-byte payload limit; with more,
        // LinkFrame::encode gives an empty array.
        appendWord(p, address);
        p.append(flags);
        p.append(data);
        break;
    // Reply codes carry no request payload.
    default:
        break;
    }
    return p;
}

LinkFrame LinkRequest::toFrame(std::uint8_t busAddress, std::uint8_t sequence) const {
    LinkFrame f;
    f.address = busAddress;
    f.sequence = sequence;
    f.code = static_cast<std::uint8_t>(code);
    f.payload = payload();
    return f;
}

std::optional<LinkRequest> LinkRequest::fromFrame(const LinkFrame& frame) {
    const QByteArray& p = frame.payload;
    if (frame.is(LinkCode::PowerMode) && p.size() == 2)
        return makePowerMode(static_cast<std::int16_t>(wordAt(p, 0)));
    // Unknown flag bits are refused: they would mean a request we do not know.
    if (frame.is(LinkCode::Read) && p.size() == 4 && (byteAt(p, 3) & ~(FlagRam | FlagRepeat)) == 0)
        return makeRead(wordAt(p, 0), byteAt(p, 2), byteAt(p, 3) & FlagRam,
                        byteAt(p, 3) & FlagRepeat);
    // A write accepts only the RAM bit, so a repeat bit makes it unparsed; three bytes alone are a
    // write of no data.
    if (frame.is(LinkCode::Write) && p.size() >= 3 && (byteAt(p, 2) & ~FlagRam) == 0)
        return makeWrite(wordAt(p, 0), p.mid(3), byteAt(p, 2) & FlagRam);
    return std::nullopt;
}

std::optional<LinkFrame> LinkRequest::replyFrame(const PontisReply& answer, std::uint8_t busAddress,
                                                 std::uint8_t sequence) {
    // A lost link, a timeout or a silent meter gives no frame.
    if (answer.InterfaceLost() || answer.TimeOutError() || answer.MeterSilent())
        return std::nullopt;
    LinkFrame reply;
    reply.address = busAddress;
    reply.sequence = sequence;
    LinkCode code = LinkCode::Ok;
    // Repeat is tested before isErrorFlagged because a repeat reply is flagged too; every other
    // flagged reply becomes Refused with its text cut to 200 UTF-8 bytes.
    if (answer.RepeatRequest()) {
        code = LinkCode::Repeat;
    } else if (answer.isErrorFlagged()) {
        code = LinkCode::Refused;
        reply.payload = answer.errorString().toUtf8().left(MaxReasonBytes);
    } else {
        reply.payload = answer.data();
    }
    reply.code = static_cast<std::uint8_t>(code);
    return reply;
}

QString LinkRequest::describe() const {
    const QString memory = ram ? QStringLiteral("RAM") : QStringLiteral("EEPROM");
    // The address as four lower-case hex digits, zero-padded: 0x12 gives "0012".
    const QString at = QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0'));
    switch (code) {
    case LinkCode::PowerMode:
        return QStringLiteral("power mode %1").arg(powerMode);
    case LinkCode::Read:
        return QStringLiteral("read %1 0x%2 (%3 bytes%4)")
            .arg(memory, at)
            .arg(replyLength())
            .arg(repeat ? QStringLiteral(", repeat") : QString());
    case LinkCode::Write:
        return QStringLiteral("write %1 0x%2 (%3 bytes)").arg(memory, at).arg(data.size());
    default:
        return QStringLiteral("request 0x%1").arg(int(code), 2, 16, QLatin1Char('0'));
    }
}

} // namespace orvo

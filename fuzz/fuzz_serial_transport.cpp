// The serial transport's request and reply handling over a real
// pseudo-terminal: the first bytes choose the request, the rest is what the
// meter's end sends back. The answer is either sent as it is (noise, broken
// frames) or wrapped as a frame carrying the request's sequence number, so
// that every reply code and payload reaches the transport's reading of a
// reply. Whatever arrives, the transport answers with a reply whose data is
// exactly what the request asked for, or with a flagged failure.

#include "fuzz_support.h"
#include "pontis/protocol/link_request.h"
#include "pontis/transports/serial/serial_transport.h"
#include "pty_responder.h"

#include <memory>

using namespace orvo;

namespace {

constexpr std::uint8_t BusAddress = 127;

// The transport on the slave side of the responder's pseudo-terminal.
struct Link {
    Link() {
        QString error;
        LinkSettings settings;
        settings.busAddress = BusAddress;
        settings.replyTimeoutMs = 10;
        if (far.ok())
            transport = SerialTransport::open(far.path(), SerialLine{}, settings, &error);
        if (!transport)
            fuzz::broken("no pseudo-terminal for the transport");
    }
    fuzz::PtyResponder far;
    std::unique_ptr<SerialTransport> transport;
};

Link& link() {
    static Link l;
    return l;
}

// mode bit 0: wrap as a frame; bit 1: another bus address; bit 2: another
// sequence number.
QByteArray answerTo(const LinkFrame& request, std::uint8_t mode, const QByteArray& rest) {
    if (!(mode & 1))
        return rest;
    LinkFrame reply;
    reply.address = (mode & 2) ? std::uint8_t(BusAddress + 1) : request.address;
    reply.sequence = std::uint8_t(request.sequence + ((mode & 4) ? 1 : 0));
    reply.code = rest.isEmpty() ? 0x80 : std::uint8_t(rest[0]);
    reply.payload = rest.mid(1);
    return reply.encode();
}

PontisReply ask(SerialTransport& t, std::uint8_t kind, std::uint8_t arg, int* expected) {
    const bool ram = kind & 4;
    const std::uint16_t address = std::uint16_t(arg) * 7u;
    switch (kind & 3) {
    case 0:
        return t.setPowerMode(std::int16_t(arg % 4));
    case 1:
    case 2:
        *expected = arg % 17 == 0 ? LinkRequest::PageSize : arg % 17;
        return t.readMemory(address, std::uint8_t(arg % 17), ram, (kind & 3) == 2);
    default:
        return t.writeMemory(address, QByteArray(arg % 20 + 1, char(arg)), ram);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    Link& l = link();
    const std::uint8_t mode = data[2];
    const QByteArray rest = fuzz::bytesOf(data + 3, size - 3);
    l.far.setAnswer(
        [mode, rest](const LinkFrame& request) { return answerTo(request, mode, rest); });
    int expected = 0;
    const PontisReply reply = ask(*l.transport, data[0], data[1], &expected);
    l.far.setAnswer({});
    if (!reply.isErrorFlagged() && reply.data().size() != expected)
        fuzz::broken("an unflagged reply with other data than asked for");
    return 0;
}

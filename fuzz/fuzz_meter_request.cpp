// Arbitrary bytes as what reaches a simulated meter over the serial line
// (zentor-emu's input): frames decoded as the emulator decodes them, each
// well-formed request answered by the built-in demo meter, with a fault the
// first byte arms. Every answer must fit a reply frame (as the emulator
// frames it), a read that succeeds
// gives exactly the bytes asked for, and no request changes a memory's size.

#include "fuzz_support.h"
#include "pontis/protocol/link_frame_decoder.h"
#include "pontis/simulated_meter/simulated_meter.h"

using namespace orvo;

namespace {

using Fault = SimulatedMeter::Fault;

// 0 to 5: that fault for the next two requests; above: none.
void arm(SimulatedMeter& meter, std::uint8_t choice) {
    constexpr Fault faults[] = {Fault::TimeOut, Fault::Repeat,        Fault::WriteFail,
                                Fault::Silent,  Fault::InterfaceLost, Fault::ReplyLost};
    if (choice % 8 < std::size(faults))
        meter.scheduleFault(faults[choice % 8], 2);
}

void check(const SimulatedMeter& meter, const LinkRequest& request, const PontisReply& reply,
           qsizetype ramSize, qsizetype eepromSize) {
    if (reply.data().size() > LinkFrame::MaxPayload)
        fuzz::broken("an answer longer than a reply frame carries");
    if (request.code == LinkCode::Read && !reply.isErrorFlagged() &&
        reply.data().size() != request.replyLength())
        fuzz::broken("an unflagged read with other data than asked for");
    if (meter.ram().size() != ramSize || meter.eeprom().size() != eepromSize)
        fuzz::broken("a request changed the size of a memory");
    const std::optional<LinkFrame> frame = LinkRequest::replyFrame(reply, 127, 1);
    if (frame && frame->encode().isEmpty())
        fuzz::broken("an answer that no reply frame carries");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    SimulatedMeter meter;
    meter.setManualClock(true);
    arm(meter, data[0]);
    const qsizetype ramSize = meter.ram().size();
    const qsizetype eepromSize = meter.eeprom().size();
    LinkFrameDecoder decoder;
    for (const auto& e : decoder.feed(QByteArrayView(data + 1, qsizetype(size - 1)))) {
        if (!e.ok() || e.frame.isReply())
            continue;
        const std::optional<LinkRequest> request = LinkRequest::fromFrame(e.frame);
        if (!request)
            continue;
        check(meter, *request, meter.answer(*request), ramSize, eepromSize);
        meter.advance(250);
    }
    return 0;
}

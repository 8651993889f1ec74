// libFuzzer target for the link's frame decoder (docs/link-protocol.md says
// how to build and run it). Any input must decode without touching memory
// outside its buffers, and whatever comes out as a frame must survive a round
// trip through the encoder and, when it is a request, through LinkRequest.
#include "pontis/protocol/link_frame_decoder.h"
#include "pontis/protocol/link_request.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace orvo;

bool same(const LinkFrame& a, const LinkFrame& b) {
    return a.address == b.address && a.sequence == b.sequence && a.code == b.code &&
           a.payload == b.payload;
}

void check(const LinkFrame& frame) {
    if (frame.payload.size() > LinkFrame::MaxPayload)
        __builtin_trap();
    LinkFrameDecoder again;
    const auto events = again.feed(frame.encode());
    if (events.size() != 1 || !events.front().ok() || !same(events.front().frame, frame))
        __builtin_trap();
    if (const auto request = LinkRequest::fromFrame(frame))
        if (request->payload() != frame.payload)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the chunk size, so that frames also arrive in pieces.
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] % 32 + 1;
    LinkFrameDecoder decoder;
    for (std::size_t at = 1; at < size; at += chunk) {
        const std::size_t n = std::min(chunk, size - at);
        for (const auto& e : decoder.feed(QByteArrayView(data + at, qsizetype(n))))
            if (e.ok())
                check(e.frame);
    }
    // The bare decode of everything at once as well.
    if (const auto frame = LinkFrame::decode(
            QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1))))
        check(*frame);
    return 0;
}

#include "pontis/protocol/link_frame_decoder.h"

namespace orvo {

std::vector<LinkFrameDecoder::Event> LinkFrameDecoder::feed(QByteArrayView bytes) {
    std::vector<Event> events;
    for (const char c : bytes) {
        if (c == '\0') {
            finish(events);
        } else if (!m_overrun) {
            m_pending.append(c);
            if (m_pending.size() > LinkFrame::MaxEncoded) {
                m_pending.clear();
                m_overrun = true;
            }
        }
    }
    return events;
}

void LinkFrameDecoder::finish(std::vector<Event>& events) {
    if (m_overrun) {
        m_overrun = false;
        events.push_back({{}, LinkFrame::Error::Malformed});
        return;
    }
    // Two zero bytes in a row (the end of one frame, the start of the next)
    // leave nothing to decode.
    if (m_pending.isEmpty())
        return;
    Event event;
    if (auto frame = LinkFrame::decode(m_pending, &event.error))
        event.frame = std::move(*frame);
    events.push_back(std::move(event));
    m_pending.clear();
}

void LinkFrameDecoder::reset() {
    m_pending.clear();
    m_overrun = false;
}

} // namespace orvo

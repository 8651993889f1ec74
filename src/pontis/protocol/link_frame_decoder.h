#pragma once

#include "pontis/protocol/link_frame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace orvo {

// Cuts a received byte stream into frames. Bytes are gathered up to the next
// zero byte; whatever stood there is decoded, so garbage costs at most the
// frame it touches. A run longer than any frame is dropped until the next
// zero, which bounds the memory a noisy line can take.
class LinkFrameDecoder {
public:
    struct Event {
        LinkFrame frame; // valid when error is None
        LinkFrame::Error error = LinkFrame::Error::None;
        bool ok() const { return error == LinkFrame::Error::None; }
    };

    // Feeds bytes and returns what they completed: frames and broken frames.
    std::vector<Event> feed(QByteArrayView bytes);
    // True while bytes of an unfinished frame are waiting for their end.
    bool midFrame() const { return !m_pending.isEmpty() || m_overrun; }
    void reset();

private:
    void finish(std::vector<Event>& events);

    QByteArray m_pending;
    bool m_overrun = false;
};

} // namespace orvo

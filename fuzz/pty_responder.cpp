#include "pty_responder.h"

#include "pontis/link_frame_decoder.h"

#include <poll.h>
#include <unistd.h>

namespace orvo::fuzz {

PtyResponder::PtyResponder() {
    if (m_pty.open())
        m_thread = std::thread([this] { run(); });
}

PtyResponder::~PtyResponder() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PtyResponder::setAnswer(Answer answer) {
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
}

void PtyResponder::run() {
    LinkFrameDecoder decoder;
    while (!m_stop) {
        pollfd p{m_pty.master(), POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
            continue;
        char buffer[512];
        const ssize_t n = ::read(m_pty.master(), buffer, sizeof buffer);
        if (n <= 0)
            continue;
        for (const auto& e : decoder.feed(QByteArrayView(buffer, n)))
            if (e.ok() && !e.frame.isReply())
                respond(e.frame);
    }
}

void PtyResponder::respond(const LinkFrame& request) {
    QByteArray bytes;
    {
        std::lock_guard lock(m_mutex);
        if (m_answer)
            bytes = m_answer(request);
    }
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n =
            ::write(m_pty.master(), bytes.constData() + at, size_t(bytes.size() - at));
        if (n <= 0)
            return;
        at += n;
    }
}

} // namespace orvo::fuzz

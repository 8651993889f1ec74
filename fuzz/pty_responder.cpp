/*
 * Answers request frames on a pseudo-terminal from a thread that starts only when the terminal
 * opens. setAnswer and that thread share the answer function under the mutex, and the destructor
 * sets the stop flag and joins the thread.
 */
#include "pty_responder.h"

#include "pontis/protocol/link_frame_decoder.h"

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
    while (!m_stop)
        for (const LinkFrame& request : m_pty.requestsWithin(decoder, 10))
            respond(request);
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
        // A failed or empty write drops the rest of this answer.
        if (n <= 0)
            return;
        at += n;
    }
}

} // namespace orvo::fuzz

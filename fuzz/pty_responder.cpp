#include "pty_responder.h"

#include "pontis/link_frame_decoder.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace orvo::fuzz {

PtyResponder::PtyResponder() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0)
        return;
    m_path = QString::fromLocal8Bit(name);
    // Held open here so that the tty outlives the transport's descriptor.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    tcgetattr(m_slave, &t);
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    m_thread = std::thread([this] { run(); });
}

PtyResponder::~PtyResponder() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (const int fd : {m_master, m_slave})
        if (fd >= 0)
            ::close(fd);
}

void PtyResponder::setAnswer(Answer answer) {
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
}

void PtyResponder::run() {
    LinkFrameDecoder decoder;
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
            continue;
        char buffer[512];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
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
        const ssize_t n = ::write(m_master, bytes.constData() + at, size_t(bytes.size() - at));
        if (n <= 0)
            return;
        at += n;
    }
}

} // namespace orvo::fuzz

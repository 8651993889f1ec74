#include "control_channel.h"

#include <cerrno>
#include <unistd.h>

namespace orvo {

namespace {
// A line longer than this is no command; it is cut off so that a runaway
// writer cannot grow the buffer.
constexpr qsizetype MaxLine = 4096;
} // namespace

ControlChannel::ControlChannel(int fd, QObject* parent)
    : QObject(parent), m_fd(fd), m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
    connect(m_notifier, &QSocketNotifier::activated, this, &ControlChannel::onReadable);
}

void ControlChannel::onReadable() {
    char buffer[1024];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        m_notifier->setEnabled(false);
        return;
    }
    m_pending.append(buffer, n);
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        Q_EMIT command(line);
    }
    if (m_pending.size() > MaxLine)
        m_pending.clear();
}

} // namespace orvo

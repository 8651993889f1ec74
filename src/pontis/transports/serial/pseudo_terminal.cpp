/*
 * Plays the far end of a serial line on a pseudo-terminal pair. open creates the pair, opens the
 * slave and makes it raw at 115200. requestsWithin reads the master side and passes the bytes
 * through a caller's decoder to pick out request frames. close runs from open and from the
 * destructor, releasing both descriptors and clearing the path, so one object can be opened again.
 */
#include "pontis/transports/serial/pseudo_terminal.h"

#include "pontis/protocol/link_frame_decoder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace orvo {

namespace {

// Appends strerror(errno) to the prefix. It is called before close() so that errno is still the
// failing call's. It returns false in every case.
bool fail(QString* error, const QString& what) {
    if (error)
        *error = what + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

PseudoTerminal::~PseudoTerminal() {
    close();
}

bool PseudoTerminal::open(int extraFlags, QString* error) {
    close();
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0) {
        fail(error, QStringLiteral("Cannot create a pseudo-terminal: "));
        close();
        return false;
    }
    // On the master the flags are added through F_SETFL; on the slave they are passed to its open.
    if (extraFlags)
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | extraFlags);
    m_path = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | extraFlags);
    if (m_slave < 0) {
        fail(error, QStringLiteral("Cannot open %1: ").arg(m_path));
        close();
        return false;
    }
    termios t{};
    tcgetattr(m_slave, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    tcsetattr(m_slave, TCSANOW, &t);
    return true;
}

QList<LinkFrame> PseudoTerminal::requestsWithin(LinkFrameDecoder& decoder, int waitMs) const {
    QList<LinkFrame> requests;
    pollfd p{m_master, POLLIN, 0};
    // Returns an empty list when the master is closed, on time-out, on a poll failure, or when
    // poll reports readiness without POLLIN, such as a hang-up alone.
    if (m_master < 0 || ::poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLIN))
        return requests;
    char buffer[512];
    // One read of at most 512 bytes per call. More waiting bytes are left for the next call, and
    // an unfinished frame stays inside the decoder.
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0)
        return requests;
    // Decoding errors and reply frames, such as echoes of the meter's own output, are dropped.
    for (const auto& e : decoder.feed(QByteArrayView(buffer, n)))
        if (e.ok() && !e.frame.isReply())
            requests << e.frame;
    return requests;
}

void PseudoTerminal::close() {
    for (int* fd : {&m_master, &m_slave})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    m_path.clear();
}

} // namespace orvo

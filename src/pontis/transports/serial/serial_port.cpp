/*
 * Opens and drives a tty through POSIX calls. open runs in a fixed order: a non-blocking open,
 * then lock (tty check, flock, TIOCEXCL), then configure (save the current termios, set raw mode
 * with the requested frame and rate), then drop stale input; any failure closes the port again.
 * writeAll and readSome loop over non-blocking write and read, with waitFor bounding each wait by
 * the caller's deadline. Any sign that the device is gone goes through lost, which records a
 * reason and closes the port, so later calls return Lost until open succeeds again.
 */
#include "pontis/transports/serial/serial_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace orvo {

namespace {

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Only these exact rates map to termios constants; any other, such as 14400, makes configure fail.
bool speedFor(int baud, speed_t* speed) {
    static const std::pair<int, speed_t> speeds[] = {
        {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},
        {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
        {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
        {921600, B921600},   {1000000, B1000000}, {1500000, B1500000}, {2000000, B2000000},
        {3000000, B3000000}, {4000000, B4000000}};
    for (const auto& [rate, constant] : speeds)
        if (rate == baud) {
            *speed = constant;
            return true;
        }
    return false;
}

// Turns an errno from open or flock into a message. The three no-device codes share one text, and
// any unlisted code falls back to the strerror text.
QString openFailure(const QString& path, int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("No link device at %1").arg(path);
    case EACCES:
    case EPERM:
        return QStringLiteral("No permission to open %1 (is ORVO's udev rule "
                              "60-zentor-link.rules installed, or the user in the \"dialout\" "
                              "group?)")
            .arg(path);
    case EBUSY:
        return QStringLiteral("%1 is in use by another program").arg(path);
    default:
        return QStringLiteral("Cannot open %1: %2").arg(path, systemError(err));
    }
}

} // namespace

SerialPort::~SerialPort() {
    close();
}

bool SerialPort::open(const QString& path, const SerialLine& line, QString* error) {
    close();
    const QByteArray native = path.toLocal8Bit();
    // O_NONBLOCK keeps open from waiting on the modem lines and makes read and write return
    // EAGAIN, so every wait goes through poll with a deadline. O_NOCTTY keeps the tty from
    // becoming the controlling terminal. error must be non-null, since it is written without a
    // check.
    m_fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        *error = openFailure(path, errno);
        return false;
    }
    // Set before lock and configure so that their messages can name the port.
    m_path = path;
    if (!lock(error) || !configure(line, error)) {
        close();
        return false;
    }
    // Bytes that arrived before this open are dropped.
    discardInput();
    return true;
}

bool SerialPort::lock(QString* error) {
    // A path that is not a tty is refused before any lock is taken.
    if (!isatty(m_fd)) {
        *error = QStringLiteral("%1 is not a serial port").arg(m_path);
        return false;
    }
    // flock keeps out other programs that lock the same way; TIOCEXCL keeps
    // out any further open (except by root). Both end with close().
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        *error = openFailure(m_path, errno == EWOULDBLOCK ? EBUSY : errno);
        return false;
    }
    ioctl(m_fd, TIOCEXCL);
    return true;
}

bool SerialPort::configure(const SerialLine& line, QString* error) {
    speed_t speed{};
    // The rate is checked before the tty is touched, so an unsupported rate leaves the line as it
    // was found.
    if (!speedFor(line.baudRate, &speed)) {
        *error = QStringLiteral("Line rate %1 is not supported").arg(line.baudRate);
        return false;
    }
    termios t{};
    if (tcgetattr(m_fd, &t) != 0) {
        *error = QStringLiteral("%1 is not a serial port: %2").arg(m_path, systemError(errno));
        return false;
    }
    // m_restore is set only after a successful read of the termios, so close restores only a state
    // that was really read.
    m_saved = t;
    m_restore = true;
    cfmakeraw(&t);
    // Size, parity, stop-bit and hardware flow bits are cleared and then set from line. Any
    // dataBits other than 7 gives 8 bits; CLOCAL ignores the modem lines and CREAD enables the
    // receiver.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | (line.dataBits == 7 ? CS7 : CS8);
    if (line.parity != 'N')
        t.c_cflag |= PARENB | (line.parity == 'O' ? PARODD : 0);
    if (line.stopBits == 2)
        t.c_cflag |= CSTOPB;
    // Software flow control is off, so XON and XOFF bytes inside binary frames pass through as
    // data.
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN and VTIME both 0, a read returns at once with whatever is there, possibly nothing;
    // waiting is left to poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
        *error = QStringLiteral("Cannot set up %1: %2").arg(m_path, systemError(errno));
        return false;
    }
    return true;
}

void SerialPort::close() {
    // Closing an already closed port does nothing, so open, lost and the destructor can each call
    // it.
    if (m_fd < 0)
        return;
    if (m_restore)
        tcsetattr(m_fd, TCSANOW, &m_saved);
    // Exclusive use outlives our descriptor while anyone else holds the tty
    // open; lift it, or the next open of the port fails with EBUSY.
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_restore = false;
}

void SerialPort::discardInput() {
    if (m_fd >= 0)
        tcflush(m_fd, TCIFLUSH);
}

SerialPort::Status SerialPort::lost(const QString& what, int err) {
    // what "write failed", path P and errno EIO give "write failed on P: " followed by the system
    // text; with err 0 the system text is left off.
    m_lostReason = err ? QStringLiteral("%1 on %2: %3").arg(what, m_path, systemError(err))
                       : QStringLiteral("%1 on %2").arg(what, m_path);
    // The node is gone or broken: let it go, so that it can come back.
    close();
    return Status::Lost;
}

// poll() until the events or the deadline: the revents, 0 on time-out, -1 on
// a failure (errno set).
int SerialPort::waitFor(short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{m_fd, events, 0};
        const qint64 left = deadline.remainingTime();
        // Each pass recomputes the remaining time, so a signal (EINTR) does not stretch the
        // deadline. A deadline that never expires gives -1, and poll waits without limit; other
        // waits are capped at 2^30 ms to fit an int.
        const int r = ::poll(&p, 1, left < 0 ? -1 : static_cast<int>(qMin<qint64>(left, 1 << 30)));
        if (r > 0)
            return p.revents;
        if (r == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

SerialPort::Status SerialPort::writeAll(QByteArrayView bytes, const QDeadlineTimer& deadline) {
    if (m_fd < 0)
        return Status::Lost;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Writes until every byte is out. A short write advances done and the next write is tried
        // at once.
        const ssize_t n = ::write(m_fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Only EAGAIN (a full buffer) or a zero-byte write leads to waiting; any other error loses
        // the port.
        if (n < 0 && errno != EAGAIN)
            return lost(QStringLiteral("write failed"), errno);
        // The wait for room uses the same deadline as the whole write. On time-out, part of the
        // bytes may already be sent.
        const int revents = waitFor(POLLOUT, deadline);
        if (revents == 0)
            return Status::TimedOut;
        // poll reporting an error, hang-up or invalid descriptor means the device is gone; errno
        // is passed on only when poll itself failed.
        if (revents < 0 || (revents & (POLLERR | POLLHUP | POLLNVAL)))
            return lost(QStringLiteral("device gone while writing"), revents < 0 ? errno : 0);
    }
    return Status::Ok;
}

SerialPort::Status SerialPort::readSome(QByteArray& into, const QDeadlineTimer& deadline) {
    if (m_fd < 0)
        return Status::Lost;
    for (;;) {
        // Each successful call appends one read of at most 512 bytes and returns Ok, so callers
        // loop for more.
        const int revents = waitFor(POLLIN, deadline);
        if (revents == 0)
            return Status::TimedOut;
        if (revents < 0)
            return lost(QStringLiteral("poll failed"), errno);
        if (revents & POLLIN) {
            char buffer[512];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                into.append(buffer, n);
                return Status::Ok;
            }
            // A raw tty reads 0 both when it has nothing and when it has
            // been hung up; poll tells the two apart.
            if (n == 0 && (revents & (POLLHUP | POLLERR)))
                return lost(QStringLiteral("device closed"), 0);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return lost(QStringLiteral("read failed"), errno);
            // EAGAIN or EINTR, or zero bytes without a hang-up, lead to another wait under the
            // same deadline.
            continue;
        }
        // Readiness without POLLIN, that is POLLERR, POLLHUP or POLLNVAL alone, counts as the
        // device gone.
        return lost(QStringLiteral("device gone"), 0);
    }
}

} // namespace orvo

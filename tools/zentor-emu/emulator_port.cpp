/*
 * Opens the emulator's end of a serial line and drives it from the Qt event loop. The end is
 * either a fresh pseudo-terminal, whose slave path may be published through a symlink, or a given
 * tty. open() first closes any earlier state, picks the backend, bumps the generation and puts a
 * read notifier and a write notifier on the one descriptor. Incoming bytes go out through
 * received() as they arrive. Outgoing bytes queue in m_out and drain through flush(), and the
 * write notifier is enabled only while bytes remain. A read or write failure, or a hang-up, closes
 * the port before failed() is emitted, so listeners already see it closed.
 */
#include "emulator_port.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace orvo {

namespace {

// Replies only answer requests, so this is reached only when the far end
// stops reading; what does not fit is lost, as on a real line.
constexpr qsizetype MaxQueued = 64 * 1024;

// Reads errno at the moment of the call, so it must run before anything else that could change
// errno, as in the error paths below.
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

EmulatorPort::EmulatorPort(const Options& options, QObject* parent)
    : QObject(parent), m_options(options) {}

EmulatorPort::~EmulatorPort() {
    close();
}

bool EmulatorPort::open(QString* error) {
    // A second open() drops the old notifiers, link and descriptors first instead of leaking them.
    close();
    const bool ok = m_options.tty.isEmpty() ? openPseudoTerminal(error) : openTty(error);
    if (!ok) {
        // Undoes half-done work, e.g. a pseudo-terminal that opened but whose link could not be
        // placed.
        close();
        return false;
    }
    // Bumped only on success: a delayed reply captured under generation 3 is not written once an
    // unplug and replug have made it 4.
    ++m_generation;
    watch();
    return true;
}

bool EmulatorPort::openPseudoTerminal(QString* error) {
    if (!m_pty.open(O_NONBLOCK, error))
        return false;
    m_fd = m_pty.master();
    m_path = m_pty.path();
    return placeLink(error);
}

bool EmulatorPort::openTty(QString* error) {
    if (!m_tty.open(m_options.tty, m_options.line, error))
        return false;
    m_fd = m_tty.fd();
    m_path = m_options.tty;
    return true;
}

// The symlink stands in for a stable device name such as /dev/ttyACM0: it
// comes with each plug and goes with each unplug.
bool EmulatorPort::placeLink(QString* error) {
    const QString link = m_options.linkPath;
    if (link.isEmpty())
        return true;
    const QFileInfo existing(link);
    // A regular file or folder at the link path is refused rather than replaced.
    if (existing.exists() && !existing.isSymLink()) {
        *error = QStringLiteral("%1 exists and is not a symlink").arg(link);
        return false;
    }
    // The link is built under a ".next" name and renamed over the old one, because rename()
    // replaces its target atomically and the far end never finds the name missing. A stale ".next"
    // left from earlier is removed first, and a failure of that unlink is ignored.
    const QByteArray next = QFile::encodeName(link + QStringLiteral(".next"));
    ::unlink(next.constData());
    if (::symlink(QFile::encodeName(m_path).constData(), next.constData()) != 0 ||
        ::rename(next.constData(), QFile::encodeName(link).constData()) != 0) {
        *error = QStringLiteral("Cannot place the link %1: %2").arg(link, systemError());
        return false;
    }
    return true;
}

void EmulatorPort::watch() {
    // The writer starts disabled because a writable descriptor would otherwise fire on every loop
    // pass with nothing to send.
    m_reader = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_reader, &QSocketNotifier::activated, this, &EmulatorPort::onReadable);
    m_writer = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    m_writer->setEnabled(false);
    connect(m_writer, &QSocketNotifier::activated, this, &EmulatorPort::flush);
}

void EmulatorPort::dropNotifiers() {
    // Disabled at once so no further activations arrive, and deleted later because this may run
    // inside a notifier's own activated signal.
    for (QSocketNotifier** n : {&m_reader, &m_writer}) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->deleteLater();
            *n = nullptr;
        }
    }
}

void EmulatorPort::close() {
    dropNotifiers();
    m_out.clear();
    // Only a symlink is removed, so a path that placeLink refused stays untouched.
    if (!m_options.linkPath.isEmpty() && QFileInfo(m_options.linkPath).isSymLink())
        ::unlink(QFile::encodeName(m_options.linkPath).constData());
    m_tty.close();
    m_pty.close();
    // -1 is what isOpen(), write(), flush() and onReadable's check take as closed.
    m_fd = -1;
}

bool EmulatorPort::hungUp() const {
    // Zero timeout: this only probes the current state and never waits.
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void EmulatorPort::onReadable() {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            Q_EMIT received(QByteArray(buffer, n));
            // A handler of received() may have closed the port, and reading on from -1 would
            // report a false failure.
            if (m_fd < 0) // a request unplugged the port
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // A raw tty without data reads 0 as well; only a hang-up ends it.
        if (n == 0 && !hungUp())
            return;
        const QString reason = n == 0 ? QStringLiteral("the far end hung up")
                                      : QStringLiteral("read failed: ") + systemError();
        close();
        Q_EMIT failed(reason);
        return;
    }
}

void EmulatorPort::write(const QByteArray& bytes) {
    // A chunk that would push the queue past MaxQueued is dropped whole. With 65000 bytes queued,
    // all 600 new bytes are lost, not just the overflow.
    if (m_fd < 0 || m_out.size() + bytes.size() > MaxQueued)
        return;
    m_out.append(bytes);
    flush();
}

void EmulatorPort::flush() {
    while (!m_out.isEmpty() && m_fd >= 0) {
        const ssize_t n = ::write(m_fd, m_out.constData(), size_t(m_out.size()));
        if (n > 0) {
            // A partial write removes only what was taken, and the rest waits for the write
            // notifier.
            m_out.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            break;
        } else {
            const QString reason = QStringLiteral("write failed: ") + systemError();
            close();
            Q_EMIT failed(reason);
            return;
        }
    }
    // m_writer is null after close(). Otherwise it is enabled only while a backlog remains.
    if (m_writer)
        m_writer->setEnabled(!m_out.isEmpty());
}

} // namespace orvo

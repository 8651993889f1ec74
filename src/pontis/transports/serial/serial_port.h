#pragma once

#include "pontis/transports/serial/serial_line.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>
#include <termios.h>

namespace orvo {

// A tty opened for the link: raw, exclusive, non-blocking, every wait bounded
// by a deadline. Closing restores the line as it was found and lifts the
// exclusive use, so that the port can be opened again at once.
class SerialPort {
public:
    enum class Status { Ok, TimedOut, Lost };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool open(const QString& path, const SerialLine& line, QString* error);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }

    Status writeAll(QByteArrayView bytes, const QDeadlineTimer& deadline);
    // Waits until bytes arrive or the deadline passes; appends what arrived.
    Status readSome(QByteArray& into, const QDeadlineTimer& deadline);
    void discardInput();
    // Why the last Lost happened.
    const QString& lostReason() const { return m_lostReason; }

private:
    bool configure(const SerialLine& line, QString* error);
    bool lock(QString* error);
    Status lost(const QString& what, int err);
    int waitFor(short events, const QDeadlineTimer& deadline);

    int m_fd = -1;
    QString m_path;
    termios m_saved{};
    bool m_restore = false;
    QString m_lostReason;
};

} // namespace orvo

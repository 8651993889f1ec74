#pragma once

#include "pontis/transports/serial/pseudo_terminal.h"
#include "pontis/transports/serial/serial_line.h"
#include "pontis/transports/serial/serial_port.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

namespace orvo {

// The emulator's end of the serial line: a pseudo-terminal it creates (the
// far end is its slave side) or a tty it is given. Event-driven through
// socket notifiers; closing it is the emulator's "unplug".
class EmulatorPort : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString tty;      // serve this tty; empty: create a pseudo-terminal
        QString linkPath; // pseudo-terminal: keep a symlink here to its slave side
        SerialLine line;
    };

    explicit EmulatorPort(const Options& options, QObject* parent = nullptr);
    ~EmulatorPort() override;

    bool open(QString* error);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The path the far end opens: the slave side of the pseudo-terminal or the tty.
    const QString& path() const { return m_path; }
    // Counts opens, so that a reply held back across an unplug is not sent
    // on the next port.
    int generation() const { return m_generation; }
    void write(const QByteArray& bytes);

Q_SIGNALS:
    void received(const QByteArray& bytes);
    // The port failed or the far end of a given tty hung up.
    void failed(const QString& reason);

private:
    bool openPseudoTerminal(QString* error);
    bool openTty(QString* error);
    bool placeLink(QString* error);
    void watch();
    void onReadable();
    bool hungUp() const;
    void flush();
    void dropNotifiers();

    Options m_options;
    int m_fd = -1; // the pseudo-terminal's master side or the tty
    PseudoTerminal m_pty;
    SerialPort m_tty;
    QString m_path;
    int m_generation = 0;
    QByteArray m_out;
    // Owned as children: a request may unplug the port from inside the
    // reader's own signal, so they are let go with deleteLater().
    QSocketNotifier* m_reader = nullptr;
    QSocketNotifier* m_writer = nullptr;
};

} // namespace orvo

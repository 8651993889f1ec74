#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

namespace orvo {

// Command lines read from a file descriptor (the emulator's stdin) as they
// arrive. At end of input it stops watching; the emulator runs on.
class ControlChannel : public QObject {
    Q_OBJECT

public:
    explicit ControlChannel(int fd, QObject* parent = nullptr);

Q_SIGNALS:
    void command(const QString& line);

private:
    void onReadable();

    int m_fd;
    QByteArray m_pending;
    QSocketNotifier* m_notifier;
};

} // namespace orvo

#pragma once

#include <QObject>

class QSocketNotifier;

namespace orvo {

// Turns SIGTERM and SIGINT into a Qt signal on the user-interface thread, so
// that the program closes through its ordinary shut-down.
class SignalBridge : public QObject {
    Q_OBJECT
public:
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;

Q_SIGNALS:
    void terminationRequested(int signal);

private:
    void onReadable();
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace orvo

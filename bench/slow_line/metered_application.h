#pragma once

#include <QApplication>
#include <QElapsedTimer>

namespace orvo::bench {

// The benchmark's QApplication: it times every event it delivers on the GUI
// thread at the outermost level (timers, posted calls, socket notifiers,
// paints), which is the time that thread spends working rather than waiting
// for events. Events for one ignored object (the benchmark's own heartbeat)
// do not count.
class MeteredApplication : public QApplication {
public:
    MeteredApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    void setIgnored(const QObject* receiver) { m_ignored = receiver; }
    // Busy time so far, in nanoseconds.
    qint64 busyNs() const { return m_busyNs; }

private:
    QElapsedTimer m_clock;
    qint64 m_busyNs = 0;
    int m_depth = 0;
    const QObject* m_ignored = nullptr;
};

} // namespace orvo::bench

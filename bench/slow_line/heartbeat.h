#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace orvo::bench {

// A 1 ms timer on the GUI thread's event loop: the longest gap between two of
// its beats is the longest the loop was kept from its events.
class Heartbeat : public QObject {
    Q_OBJECT

public:
    Heartbeat();

    const QTimer& timer() const { return m_timer; }
    // Forgets the gaps so far.
    void restart();
    double longestGapMs() const { return double(m_longestNs) / 1e6; }

private:
    void beat();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

} // namespace orvo::bench

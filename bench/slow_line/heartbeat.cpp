/*
 * Starts a 1 ms precise timer; each beat keeps the largest gap since the previous beat or
 * restart().
 */
#include "heartbeat.h"

#include <algorithm>

namespace orvo::bench {

Heartbeat::Heartbeat() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &Heartbeat::beat);
    m_clock.start();
    m_timer.start();
}

void Heartbeat::restart() {
    m_lastNs = m_clock.nsecsElapsed();
    m_longestNs = 0;
}

void Heartbeat::beat() {
    const qint64 now = m_clock.nsecsElapsed();
    m_longestNs = std::max(m_longestNs, now - m_lastNs);
    m_lastNs = now;
}

} // namespace orvo::bench

#include "memory_samples.h"

#include "resident_memory.h"

namespace orvo {

MemorySamples::MemorySamples(double intervalSeconds) : m_interval(intervalSeconds) {
    m_clock.start();
    m_samples.push_back({0, bench::residentKiB()});
}

void MemorySamples::poll() {
    const double now = double(m_clock.elapsed()) / 1000;
    if (now - m_samples.back().seconds >= m_interval)
        m_samples.push_back({now, bench::residentKiB()});
}

double MemorySamples::secondHalfSlopeKiBPerMinute() const {
    const std::size_t first = m_samples.size() / 2;
    const std::size_t n = m_samples.size() - first;
    if (m_samples.size() < 4)
        return 0;
    double mt = 0, mk = 0;
    for (std::size_t i = first; i < m_samples.size(); ++i) {
        mt += m_samples[i].seconds / double(n);
        mk += m_samples[i].kib / double(n);
    }
    double stk = 0, stt = 0;
    for (std::size_t i = first; i < m_samples.size(); ++i) {
        const double dt = m_samples[i].seconds - mt;
        stk += dt * (m_samples[i].kib - mk);
        stt += dt * dt;
    }
    return stt > 0 ? stk / stt * 60 : 0;
}

} // namespace orvo

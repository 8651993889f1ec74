#include "memory_samples.h"

#include "resident_memory.h"

#include <algorithm>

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

// The median of the slopes between every two samples (Theil-Sen): a block
// that is live for one sample (the connection help's scaled picture, 1.4 MB)
// moves it no more than one sample's worth, where it tilts a least-squares
// line.
double MemorySamples::secondHalfSlopeKiBPerMinute() const {
    if (m_samples.size() < 4)
        return 0;
    std::vector<double> slopes;
    for (std::size_t i = m_samples.size() / 2; i < m_samples.size(); ++i)
        for (std::size_t j = i + 1; j < m_samples.size(); ++j)
            if (m_samples[j].seconds > m_samples[i].seconds)
                slopes.push_back((m_samples[j].kib - m_samples[i].kib) /
                                 (m_samples[j].seconds - m_samples[i].seconds) * 60);
    if (slopes.empty())
        return 0;
    const auto middle = slopes.begin() + std::ptrdiff_t(slopes.size() / 2);
    std::nth_element(slopes.begin(), middle, slopes.end());
    return *middle;
}

} // namespace orvo

#pragma once

#include <QElapsedTimer>
#include <vector>

namespace orvo {

// Resident memory sampled at a fixed interval of wall-clock time, and its
// trend over the second half of the samples, when start-up and warm-up are
// over. A run that leaks shows a steady slope; one that only settles shows
// none.
class MemorySamples {
public:
    struct Sample {
        double seconds = 0;
        double kib = 0;
    };

    explicit MemorySamples(double intervalSeconds);

    // Takes a sample when the interval has passed since the last one.
    void poll();
    const std::vector<Sample>& samples() const { return m_samples; }
    // KiB per minute over the second half; 0 with fewer than four samples.
    double secondHalfSlopeKiBPerMinute() const;

private:
    double m_interval;
    QElapsedTimer m_clock;
    std::vector<Sample> m_samples;
};

} // namespace orvo

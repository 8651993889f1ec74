#pragma once

#include "pontis/simulated_meter/simulated_meter.h"

#include <QString>
#include <memory>
#include <random>

namespace orvo {

namespace test {
class EmulatorProcess;
}

// Faults armed at random on the meter the soak talks to: the in-process
// simulated meter's fault schedule, or zentor-emu's wire and meter faults on
// a pseudo-terminal. A burst is armed, then cleared (an unplugged line is
// plugged in again).
class MeterFaults {
public:
    explicit MeterFaults(std::shared_ptr<SimulatedMeter> meter);
    explicit MeterFaults(test::EmulatorProcess* emulator);

    // Arms one fault at random; returns what was armed ("mute 3").
    QString armBurst(std::mt19937& random);
    // Clears every fault and plugs the line in again; false when the
    // emulator did not answer.
    bool clear();
    QString error() const { return m_error; }

private:
    QString armSimulated(std::mt19937& random, int count);
    QString armEmulated(std::mt19937& random, int count);
    bool command(const QString& line);

    std::shared_ptr<SimulatedMeter> m_meter;
    test::EmulatorProcess* m_emulator = nullptr;
    bool m_unplugged = false;
    QString m_error;
};

} // namespace orvo

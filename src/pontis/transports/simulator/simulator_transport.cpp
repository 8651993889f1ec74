#include "pontis/transports/simulator/simulator_transport.h"

namespace orvo {

SimulatorTransport::SimulatorTransport(std::shared_ptr<SimulatedMeter> meter)
    : m_meter(meter ? std::move(meter) : std::make_shared<SimulatedMeter>()) {}

PontisReply SimulatorTransport::setPowerMode(std::int16_t index) {
    return m_meter->setPowerMode(index);
}

PontisReply SimulatorTransport::readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                                           bool repeat) {
    return m_meter->readMemory(address, length, ram, repeat);
}

PontisReply SimulatorTransport::writeMemory(std::uint16_t address, const QByteArray& data,
                                            bool ram) {
    return m_meter->writeMemory(address, data, ram);
}

// The simulated meter keeps its state across a close, as a real meter does
// when the link is released and opened again.
void SimulatorTransport::close() {}

} // namespace orvo

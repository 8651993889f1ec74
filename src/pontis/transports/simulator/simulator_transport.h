#pragma once

#include "pontis/link/transport.h"
#include "pontis/protocol/link_request.h"
#include "pontis/simulated_meter/simulated_meter.h"

#include <memory>

namespace orvo {

// The in-process transport: requests go straight to a simulated meter, and
// take as long as the meter's line timing says.
class SimulatorTransport : public Transport {
public:
    explicit SimulatorTransport(
        std::shared_ptr<SimulatedMeter> meter = std::make_shared<SimulatedMeter>());

    PontisReply setPowerMode(std::int16_t index) override;
    PontisReply readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                           bool repeat) override;
    PontisReply writeMemory(std::uint16_t address, const QByteArray& data, bool ram) override;
    void close() override;
    bool survivesClose() const override { return true; }
    bool simulated() const override { return true; }
    QString description() const override { return QStringLiteral("the simulated meter"); }

    SimulatedMeter& meter() { return *m_meter; }
    std::shared_ptr<SimulatedMeter> sharedMeter() const { return m_meter; }

private:
    PontisReply exchange(const LinkRequest& request);

    std::shared_ptr<SimulatedMeter> m_meter;
};

} // namespace orvo

#include "pontis/transports/simulator/simulator_transport.h"

#include "pontis/protocol/link_request.h"

#include <thread>

namespace orvo {

namespace {

// Characters an exchange puts on a serial line: the request's frame and the
// frame the meter answers with, if any, as zentor-emu would send them.
std::pair<qint64, qint64> wireCharacters(const LinkRequest& request, const PontisReply& answer) {
    const qint64 out = request.toFrame(0, 0).encode().size();
    const std::optional<LinkFrame> reply = LinkRequest::replyFrame(answer, 0, 0);
    return {out, reply ? reply->encode().size() : 0};
}

} // namespace

SimulatorTransport::SimulatorTransport(std::shared_ptr<SimulatedMeter> meter)
    : m_meter(meter ? std::move(meter) : std::make_shared<SimulatedMeter>()) {}

// The meter answers at once; a profile that gives the line a latency or a
// pace makes the exchange take that long, as it would over a real adapter.
PontisReply SimulatorTransport::exchange(const LinkRequest& request) {
    const PontisReply answer = m_meter->answer(request);
    const LineTiming timing = m_meter->lineTiming();
    if (!timing.instant()) {
        const auto [out, back] = wireCharacters(request, answer);
        std::this_thread::sleep_for(timing.exchangeTime(out, back));
    }
    return answer;
}

PontisReply SimulatorTransport::setPowerMode(std::int16_t index) {
    return exchange(LinkRequest::makePowerMode(index));
}

PontisReply SimulatorTransport::readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                                           bool repeat) {
    return exchange(LinkRequest::makeRead(address, length, ram, repeat));
}

PontisReply SimulatorTransport::writeMemory(std::uint16_t address, const QByteArray& data,
                                            bool ram) {
    return exchange(LinkRequest::makeWrite(address, data, ram));
}

// The simulated meter keeps its state across a close, as a real meter does
// when the link is released and opened again.
void SimulatorTransport::close() {}

} // namespace orvo

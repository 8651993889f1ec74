// One page read through the router's PersistantRead against the same read made
// straight on the simulated transport, in the same run.
#include "comm/connection_router.h"
#include "pontis/transports/simulator/simulator_transport.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orvo;

constexpr std::uint16_t PageAddress = 32;
constexpr size_t RequestLogLimit = 4096;

std::shared_ptr<SimulatedMeter> awakeMeter() {
    auto meter = std::make_shared<SimulatedMeter>();
    meter->setManualClock(true);
    meter->setPowerMode(1);
    return meter;
}

// The meter logs every request; keep that log short in both benchmarks alike.
void trimLog(SimulatedMeter& meter) {
    if (meter.requests().size() > RequestLogLimit)
        meter.clearRequests();
}

void BM_TransportPageRead(benchmark::State& state) {
    const auto meter = awakeMeter();
    SimulatorTransport transport(meter);
    for (auto _ : state) {
        benchmark::DoNotOptimize(transport.readMemory(PageAddress, 0, true, false));
        trimLog(*meter);
    }
}
BENCHMARK(BM_TransportPageRead);

void BM_RouterPersistantRead(benchmark::State& state) {
    const auto meter = awakeMeter();
    clsConnectionRouter router;
    router.link()->setTransport(std::make_unique<SimulatorTransport>(meter));
    for (auto _ : state) {
        benchmark::DoNotOptimize(router.PersistantRead(PageAddress, true));
        trimLog(*meter);
    }
}
BENCHMARK(BM_RouterPersistantRead);

} // namespace

BENCHMARK_MAIN();

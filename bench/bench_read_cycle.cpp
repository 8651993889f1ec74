// One read cycle with 40 periodic pages (all due every cycle), 25 pending
// one-shot pages and 17 (the shipped plug-in list), 200, 1,000 or 10,000
// registrants, against the same page reads made straight on the simulated
// transport, in the same run. With 40 periodic reads the limit of 25 leaves
// room for one one-shot read per cycle, so a cycle reads 41 pages and tells
// every registrant; 17 registrants hold 17 periodic pages, which leaves room
// for 8 one-shot reads. The cycle's own overhead is BM_ReadCycle minus
// BM_DirectPageReads.
#include "comm/connection_router.h"
#include "pontis/transports/simulator/simulator_transport.h"

#include <QList>
#include <QObject>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

using namespace orvo;

constexpr int PeriodicPages = 40;
constexpr int OneShotPages = 25;
constexpr int RamPages = 16;         // periodic pages: all of RAM, then EEPROM
constexpr int FirstOneShotPage = 64; // EEPROM

// A registrant that does as little as a plug-in can with its news.
class Registrant : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void UpdateValue(const QList<qint32>& pages) { seen += pages.size(); }
    qint64 seen = 0;
};

struct Page {
    qint32 page;
    bool ram;
};

Page periodicPage(int i) {
    return i < RamPages ? Page{i, true} : Page{i - RamPages, false};
}

std::shared_ptr<SimulatedMeter> awakeMeter() {
    auto meter = std::make_shared<SimulatedMeter>();
    meter->setManualClock(true);
    meter->setPowerMode(1);
    return meter;
}

struct Workload {
    std::shared_ptr<SimulatedMeter> meter = awakeMeter();
    clsConnectionRouter router;
    std::vector<std::unique_ptr<Registrant>> registrants;

    explicit Workload(int registrantCount) {
        router.link()->setTransport(std::make_unique<SimulatorTransport>(meter));
        router.ChangePowerMode(1);
        router.setMemSize(256, 2048);
        for (int i = 0; i < registrantCount; ++i) {
            registrants.push_back(std::make_unique<Registrant>());
            const Page p = periodicPage(i % PeriodicPages);
            router.RegisterRead(p.page, p.ram, registrants.back().get(), 500);
        }
        topUpOneShots();
    }

    // Registering a pending page again only adds nothing: the list stays at 25.
    void topUpOneShots() {
        for (int j = 0; j < OneShotPages; ++j)
            router.RegisterRead(FirstOneShotPage + j, false,
                                registrants[size_t(j * 8) % registrants.size()].get(), 0);
    }
};

void BM_ReadCycle(benchmark::State& state) {
    Workload w(int(state.range(0)));
    w.router.UpdateMemoryEvent(false); // from the second cycle on, everyone is told
    for (auto _ : state) {
        state.PauseTiming();
        w.topUpOneShots();
        w.meter->clearRequests();
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.router.UpdateMemoryEvent(false));
    }
    state.counters["reads"] = double(w.meter->count(SimulatedMeter::Request::Kind::Read));
}
BENCHMARK(BM_ReadCycle)->Arg(17)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The cycle's reads, straight on the transport.
void BM_DirectPageReads(benchmark::State& state) {
    const auto meter = awakeMeter();
    SimulatorTransport transport(meter);
    for (auto _ : state) {
        state.PauseTiming();
        meter->clearRequests();
        state.ResumeTiming();
        for (int i = 0; i < PeriodicPages; ++i) {
            const Page p = periodicPage(i);
            benchmark::DoNotOptimize(
                transport.readMemory(std::uint16_t(p.page * 16), 0, p.ram, false));
        }
        benchmark::DoNotOptimize(
            transport.readMemory(std::uint16_t(FirstOneShotPage * 16), 0, false, false));
    }
}
BENCHMARK(BM_DirectPageReads)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

#include "bench_read_cycle.moc"

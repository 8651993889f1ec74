// The main window's costs with the shipped plug-ins on the simulated meter:
// start-up to the idle window (the splash's 3000 ms left out), one update
// timer tick while connected, and the resident memory at idle and connected.
// Run from the build folder: QT_QPA_PLATFORM=offscreen bench/bench_main_window
#include "comm/connection_router.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "pontis/simulated_meter/profile_resolver.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "resident_memory.h"
#include "shell/frm_connect.h"
#include "shell/mdi_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace orvo;
using orvo::bench::residentKiB;

namespace {

QString programFolder() {
    return QStringLiteral(ORVO_PROGRAM_DIR);
}

struct Workbench {
    QTemporaryDir data;
    std::shared_ptr<SimulatedMeter> meter = std::make_shared<SimulatedMeter>();
    std::unique_ptr<mdiMain> window;

    Workbench() {
        platform::setDataFolderOverride(data.path());
        platform::setProgramFolderOverride(programFolder());
        loadProfileWithDefinitions(*meter, programFolder() + "/zentor-demo.profile",
                                   programFolder() + "/Definitions");
        meter->setManualClock(true);
        window = std::make_unique<mdiMain>();
        window->connectionRouter()->link()->setTransport(
            std::make_unique<SimulatorTransport>(meter));
        window->tmrSplash_Timer();
    }
    void connect() {
        window->mnuConnect_Click();
        window->connectDialog()->lstMeterType()->setCurrentIndex(0);
        window->connectDialog()->cmdConnect_Click();
        window->tmrConnection_Timer();
        for (int i = 0; i < 5 && !window->backupReady(); ++i)
            tick();
        for (int i = 0; i < 4; ++i)
            tick(); // every plug-in has had its first value
    }
    void tick() {
        meter->advance(500);
        window->tmrUpdateMem_Timer();
        // The cycle's requests run on the link thread.
        while (window->connectionRouter()->Updating())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
};

void BM_StartToIdleWindow(benchmark::State& state) {
    for (auto _ : state) {
        Workbench bench;
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(bench.window.get());
    }
}
BENCHMARK(BM_StartToIdleWindow)->Unit(benchmark::kMillisecond);

void BM_UpdateTimerTick(benchmark::State& state) {
    // Resident memory of the first window only: later runs reuse what the
    // allocator kept from earlier ones.
    static double idle = 0, connected = 0;
    Workbench bench;
    if (idle == 0)
        idle = residentKiB();
    bench.connect();
    if (connected == 0)
        connected = residentKiB();
    for (auto _ : state)
        bench.tick();
    state.counters["rss_idle_KiB"] = idle;
    state.counters["rss_connected_KiB"] = connected;
}
BENCHMARK(BM_UpdateTimerTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

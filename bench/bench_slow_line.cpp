// What a real line costs the window and the bulk commands: zentor-emu paced
// at 115200 baud 8N1 behind an adapter latency of 0, 2, 5 and 16 ms (the
// benchmark's argument), the real program on the serial transport.
//
// BM_WindowTick: the real main window with the shipped plug-ins and 40 more
// EEPROM pages read every cycle, on its own timers. The time reported is
// the GUI thread's busy time per update tick (every event it handled, the
// tick's and the repaints', but the heartbeat's own). Counters, per tick:
// busy_max_ms, the longest of those busy times; stall_ms, the longest gap
// of a 1 ms heartbeat on the GUI thread's loop over the run; requests and
// wire_bytes, counted by the emulator; wire_ms, the line time of those
// bytes; runs, the contiguous runs of memory the tick read, split into a
// request's worth (240 bytes) each; line_min_ms, the least the line needs
// for them (one request a run: the latency and both frames); tick_ms, the
// wall time from one tick's end to the next.
//
// BM_DumpEeprom and BM_Upload: `orvo-cli dump --eeprom` and an upload of a
// set file that marks the whole EEPROM, run as a user runs them; the time
// reported is the whole command's. Counters: requests (the emulator's
// count) against requests_min (one request per 240 bytes of a run, writes
// and reads alike, the rest as the command makes them); bulk_ms, the time
// beyond the same command on one page (process start, definitions, waking
// and identifying the meter cancel out), against bulk_min_ms, the line's
// least time for the same difference, and their ratio.
//
// Run from the build folder of a Release build: bench/bench_slow_line
#include "pontis/emulator_process.h"
#include "slow_line/cli_run.h"
#include "slow_line/heartbeat.h"
#include "slow_line/line_cost.h"
#include "slow_line/metered_application.h"
#include "slow_line/slow_window.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace orvo;
using namespace orvo::bench;

namespace {

constexpr int Ticks = 10;
constexpr int BulkRuns = 2;

// The reason is copied by the library.
void skip(benchmark::State& state, const QString& why) {
    state.SkipWithError(why.toLocal8Bit().constData());
}

MeteredApplication& application() {
    return *static_cast<MeteredApplication*>(QCoreApplication::instance());
}

// Wire figures of the emulator's "stats" so far.
struct WireCount {
    qint64 requests = 0, bytes = 0;
    static WireCount of(test::EmulatorProcess& emulator) {
        return {emulator.stat(QStringLiteral("requests")).toLongLong(),
                emulator.stat(QStringLiteral("bytesin")).toLongLong() +
                    emulator.stat(QStringLiteral("bytesout")).toLongLong()};
    }
};

void BM_WindowTick(benchmark::State& state) {
    const LineTiming line = adapterLine(int(state.range(0)));
    SlowWindow window;
    QString error;
    if (!window.open(line.latencyMs, &error)) {
        skip(state, error);
        return;
    }
    Heartbeat heartbeat;
    application().setIgnored(&heartbeat.timer());
    const WireCount before = WireCount::of(window.emulator());
    window.takeReads();
    heartbeat.restart();
    QElapsedTimer wall;
    wall.start();
    double runs = 0, lineMinMs = 0, longestTickMs = 0;
    for (auto _ : state) {
        const qint64 busy = application().busyNs();
        if (!window.runTicks(1)) {
            state.SkipWithError("the window stopped ticking");
            break;
        }
        const double busyMs = double(application().busyNs() - busy) / 1e6;
        state.SetIterationTime(busyMs / 1e3);
        longestTickMs = std::max(longestTickMs, busyMs);
        const LineCost least = readCost(contiguousRuns(window.takeReads()), line);
        runs += least.requests;
        lineMinMs += least.ms;
    }
    const double ticks = double(state.iterations());
    const double tickMs = double(wall.nsecsElapsed()) / 1e6 / ticks;
    const double stallMs = heartbeat.longestGapMs();
    application().setIgnored(nullptr);
    const WireCount after = WireCount::of(window.emulator());
    if (!window.messages().isEmpty())
        skip(state, window.messages().join(QStringLiteral(" | ")));
    state.counters["busy_max_ms"] = longestTickMs;
    state.counters["stall_ms"] = stallMs;
    state.counters["requests"] = double(after.requests - before.requests) / ticks;
    state.counters["wire_bytes"] = double(after.bytes - before.bytes) / ticks;
    state.counters["wire_ms"] = wireMs(line, after.bytes - before.bytes) / ticks;
    state.counters["runs"] = runs / ticks;
    state.counters["line_min_ms"] = lineMinMs / ticks;
    state.counters["tick_ms"] = tickMs;
}
BENCHMARK(BM_WindowTick)
    ->ArgName("latency_ms")
    ->Arg(0)
    ->Arg(2)
    ->Arg(5)
    ->Arg(16)
    ->Iterations(Ticks)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A bulk command on the whole EEPROM and on one page of it, with the runs of
// memory each reads and writes.
struct Bulk {
    QStringList whole, onePage;
    Span wholeRun, pageRun;
    bool writes = false;
};

LineCost bulkCost(const Span& run, bool writes, const LineTiming& line) {
    LineCost cost = readCost({run}, line);
    if (writes) {
        const LineCost written = writeCost({run}, line);
        cost.requests += written.requests;
        cost.ms += written.ms;
    }
    return cost;
}

void runBulk(benchmark::State& state, const Bulk& bulk, const QString& dataHome) {
    const LineTiming line = adapterLine(int(state.range(0)));
    test::EmulatorProcess emulator;
    QString error;
    if (!emulator.start({QStringLiteral("--profile"),
                         QStringLiteral(ORVO_PROGRAM_DIR "/zentor-demo.profile"),
                         QStringLiteral("--pace"), QStringLiteral("--latency"),
                         QString::number(line.latencyMs)},
                        &error)) {
        skip(state, error);
        return;
    }
    CliRun whole, page;
    double bulkMs = 0;
    for (auto _ : state) {
        whole = runCli(emulator, bulk.whole, dataHome);
        page = runCli(emulator, bulk.onePage, dataHome);
        if (!whole.ok || !page.ok) {
            skip(state, whole.failure + page.failure);
            return;
        }
        state.SetIterationTime(whole.ms / 1e3);
        bulkMs += whole.ms - page.ms;
    }
    const LineCost wholeCost = bulkCost(bulk.wholeRun, bulk.writes, line);
    const LineCost pageCost = bulkCost(bulk.pageRun, bulk.writes, line);
    const double leastMs = wholeCost.ms - pageCost.ms;
    bulkMs /= double(state.iterations());
    state.counters["requests"] = double(whole.requests);
    state.counters["requests_min"] = double(page.requests - pageCost.requests + wholeCost.requests);
    state.counters["bulk_ms"] = bulkMs;
    state.counters["bulk_min_ms"] = leastMs;
    state.counters["bulk_ratio"] = bulkMs / leastMs;
}

constexpr qint32 EepromSize = 2048;

void BM_DumpEeprom(benchmark::State& state) {
    QTemporaryDir data;
    runBulk(state,
            {{QStringLiteral("dump"), QStringLiteral("--eeprom")},
             {QStringLiteral("dump"), QStringLiteral("--eeprom"), QStringLiteral("--from"),
              QStringLiteral("0"), QStringLiteral("--to"), QStringLiteral("15")},
             {false, 0, EepromSize},
             {false, 0, 16},
             false},
            data.path());
}

void BM_Upload(benchmark::State& state) {
    QTemporaryDir data;
    if (!writeUploadFiles(QStringLiteral(ORVO_PROGRAM_DIR), data.path())) {
        state.SkipWithError("the set files could not be made");
        return;
    }
    runBulk(state,
            {{QStringLiteral("upload"), data.filePath(QStringLiteral("whole.set"))},
             {QStringLiteral("upload"), data.filePath(QStringLiteral("page.set"))},
             {false, 0, EepromSize},
             {false, 32, 16},
             true},
            data.path());
}

void bulkArguments(benchmark::internal::Benchmark* b) {
    b->ArgName("latency_ms")->Arg(0)->Arg(2)->Arg(5)->Arg(16);
    b->Iterations(BulkRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DumpEeprom)->Apply(bulkArguments);
BENCHMARK(BM_Upload)->Apply(bulkArguments);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MeteredApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

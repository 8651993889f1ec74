// A line station: `orvo-cli --link ... upload` of the shipped meter's settings
// (saved from one emulator first) into 1 and 8 zentor-emu instances at once,
// each paced at 115200 baud 8N1 behind a 16 ms adapter latency. Every run
// starts from an empty data folder, so each meter's first-contact backup is
// made before its upload, as on a real line; the upload is verified.
//
// The time reported is the call's wall time (against the one-meter figure:
// the aim is at most 1.5 times it for eight). Counters: cpu_ms_per_meter,
// orvo-cli's user and system time over the meters it reached.
//
// Run from the build folder of a Release build: bench/bench_line_station
#include "pontis/emulator_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace orvo;

namespace {

constexpr int WaitMs = 120000;

double childCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// orvo-cli with its data folder; empty when it succeeded, else what it said.
QString runCli(const QStringList& arguments, const QString& dataHome) {
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(ORVO_CLI_PATH), arguments);
    if (!cli.waitForFinished(WaitMs) || cli.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("orvo-cli did not end");
    if (cli.exitCode() != 0)
        return QString::fromLocal8Bit(cli.readAllStandardError()).trimmed();
    return {};
}

void BM_Upload(benchmark::State& state) {
    const int meters = int(state.range(0));
    QTemporaryDir folder;
    std::vector<std::unique_ptr<test::EmulatorProcess>> emulators;
    QStringList links;
    for (int i = 0; i < meters; ++i) {
        auto emulator = std::make_unique<test::EmulatorProcess>();
        QString error;
        if (!emulator->start(
                {QStringLiteral("--latency"), QStringLiteral("16"), QStringLiteral("--pace")},
                &error) ||
            !emulator
                 ->command(
                     QStringLiteral("poke eeprom 8 00 00 10 %1").arg(i, 2, 16, QLatin1Char('0')))
                 .startsWith(QLatin1String("ok"))) {
            state.SkipWithError(("zentor-emu: " + error).toLocal8Bit().constData());
            return;
        }
        links << QStringLiteral("--link") << emulator->port();
        emulators.push_back(std::move(emulator));
    }
    const QString settings = folder.filePath(QStringLiteral("shipped.set"));
    const QString saved =
        runCli({links[0], links[1], QStringLiteral("save"), settings}, folder.path());
    if (!saved.isEmpty()) {
        state.SkipWithError(saved.toLocal8Bit().constData());
        return;
    }
    double cpuMs = 0;
    int run = 0;
    for (auto _ : state) {
        const QString data = folder.filePath(QStringLiteral("data-%1").arg(run++));
        const double cpuBefore = childCpuMs();
        QElapsedTimer clock;
        clock.start();
        const QString failed =
            runCli(links + QStringList{QStringLiteral("upload"), settings}, data);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        cpuMs += childCpuMs() - cpuBefore;
        if (!failed.isEmpty()) {
            state.SkipWithError(failed.toLocal8Bit().constData());
            return;
        }
    }
    state.counters["cpu_ms_per_meter"] =
        cpuMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1)) / meters;
}

} // namespace

BENCHMARK(BM_Upload)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

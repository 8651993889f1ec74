// The soak under faults: the whole program against the simulated meter and
// zentor-emu, with random fault bursts and queued writes throughout.
//
//   QT_QPA_PLATFORM=offscreen bench/soak/soak [CYCLES] [--link sim|emu|both]
//                                             [--seed N] [--bursts-every N]
//                                             [--max-growth-kib K]
//                                             [--sample-every SECONDS]
//
// A fault burst comes on average every 25 cycles (--bursts-every; 0: none).
// --sample-every prints resident memory at that interval and the slope of
// its second half, in KiB per minute.
// Prints each run's figures; exits 1 when a run found a problem or its
// resident memory grew by more than the limit (1024 KiB unless given) from
// the end of its warm-up to its end, 2 on bad arguments. A hang is stopped by
// an alarm. CTest runs a short form of it.
#include "memory_samples.h"
#include "soak_run.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <unistd.h>

using namespace orvo;

namespace {

// No cycle, fault or reconnect takes anywhere near this long.
constexpr unsigned HangSeconds = 120;

void hung(int) {
    static const char text[] = "soak: no progress for 120 s: the program hangs\n";
    const ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(3);
}

struct Arguments {
    qint64 cycles = 1000;
    QString link = QStringLiteral("both");
    quint32 seed = 1;
    int burstEvery = 25;
    double maxGrowthKiB = 1024;
    double sampleEvery = 0; // seconds; 0: no samples
};

bool parse(const QStringList& args, Arguments& out) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == QLatin1String("--link") && i + 1 < args.size())
            out.link = args[++i];
        else if (a == QLatin1String("--seed") && i + 1 < args.size())
            out.seed = args[++i].toUInt(&ok);
        else if (a == QLatin1String("--bursts-every") && i + 1 < args.size())
            out.burstEvery = args[++i].toInt(&ok);
        else if (a == QLatin1String("--max-growth-kib") && i + 1 < args.size())
            out.maxGrowthKiB = args[++i].toDouble(&ok);
        else if (a == QLatin1String("--sample-every") && i + 1 < args.size())
            out.sampleEvery = args[++i].toDouble(&ok);
        else
            out.cycles = a.toLongLong(&ok);
        if (!ok || out.cycles < 1)
            return false;
    }
    return out.link == QLatin1String("sim") || out.link == QLatin1String("emu") ||
           out.link == QLatin1String("both");
}

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true; // freed memory waits in quarantine: resident memory says nothing
#else
    return false;
#endif
}

bool report(const char* name, const SoakRun::Figures& f, double maxGrowthKiB) {
    const double growth = f.rssEndKiB - f.rssWarmKiB;
    std::printf("%s: %lld cycles in %.1f s with %d plug-ins; %d fault bursts: %d recovered, %d "
                "ended the connection (then connected again)\n",
                name, static_cast<long long>(f.cycles), f.seconds, f.plugins, f.bursts, f.recovered,
                f.ended);
    std::printf("%s: %d queued writes: %d confirmed (%d read back), %d failed, %d of unknown "
                "outcome\n",
                name, f.queued, f.done, f.confirmedByReadBack, f.failed, f.unknown);
    if (f.rssWarmKiB > 0)
        std::printf("%s: resident memory %.0f KiB after warm-up, %.0f KiB at the end: %+.0f KiB\n",
                    name, f.rssWarmKiB, f.rssEndKiB, growth);
    bool ok = f.problems.isEmpty() && f.cycles > 0;
    for (const QString& p : f.problems)
        std::printf("%s: PROBLEM %s\n", name, qPrintable(p));
    if (!sanitized() && f.rssWarmKiB > 0 && growth > maxGrowthKiB) {
        std::printf("%s: PROBLEM resident memory grew by more than %.0f KiB\n", name, maxGrowthKiB);
        ok = false;
    }
    std::fflush(stdout);
    return ok;
}

void reportSamples(const char* name, const MemorySamples& samples) {
    for (const MemorySamples::Sample& s : samples.samples())
        std::printf("%s: %.0f s %.0f KiB\n", name, s.seconds, s.kib);
    std::printf("%s: resident memory over the second half of the run: %+.2f KiB per minute\n", name,
                samples.secondHalfSlopeKiBPerMinute());
}

} // namespace

int main(int argc, char** argv) {
    // Large blocks (a scaled picture is 1.4 MB) always come from and go back
    // to the system: with the allocator's sliding threshold the second such
    // block stayed in the heap for good, a step in resident memory that says
    // nothing about a leak.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Arguments args;
    if (!parse(app.arguments(), args)) {
        std::fprintf(stderr, "usage: soak [CYCLES] [--link sim|emu|both] [--seed N] "
                             "[--bursts-every N] [--max-growth-kib K] "
                             "[--sample-every SECONDS]\n");
        return 2;
    }
    std::signal(SIGALRM, hung);
    bool ok = true;
    const auto soak = [&](SoakRun::Link link, const char* name) {
        SoakRun::Options options;
        options.link = link;
        options.cycles = args.cycles;
        options.seed = args.seed;
        options.burstEvery = args.burstEvery;
        options.programFolder = QStringLiteral(ORVO_PROGRAM_DIR);
        options.emulator = QStringLiteral(ZENTOR_EMU_PATH);
        SoakRun run(options);
        std::optional<MemorySamples> samples;
        if (args.sampleEvery > 0)
            samples.emplace(args.sampleEvery);
        run.setProgress([&samples] {
            alarm(HangSeconds);
            if (samples)
                samples->poll();
        });
        alarm(HangSeconds);
        ok = report(name, run.run(), args.maxGrowthKiB) && ok;
        alarm(0);
        if (samples)
            reportSamples(name, *samples);
    };
    if (args.link != QLatin1String("emu"))
        soak(SoakRun::Link::Simulated, "simulated meter");
    if (args.link != QLatin1String("sim"))
        soak(SoakRun::Link::Emulated, "zentor-emu");
    return ok ? 0 : 1;
}

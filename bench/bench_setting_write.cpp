// Time from Enter in a setting plug-in to the value read back on its label,
// in the real main window with its 500 ms update timer on the simulated
// meter: Enter lands at a random point of the cycle, as a person's does.
// Run from the build folder: bench/bench_setting_write
#include "comm/connection_router.h"
#include "platform/paths.h"
#include "plugin_host/frm_tabs.h"
#include "pontis/simulated_meter/profile_resolver.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "shell/frm_connect.h"
#include "shell/mdi_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace orvo;

namespace {

QString programFolder() {
    return QStringLiteral(ORVO_PROGRAM_DIR);
}

// Runs a nested event loop for ms milliseconds, so timers, link replies and repaints go on during
// the wait, which a plain sleep would block.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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
        window = std::make_unique<mdiMain>();
        window->connectionRouter()->link()->setTransport(
            std::make_unique<SimulatorTransport>(meter));
        window->tmrSplash_Timer();
        window->mnuConnect_Click();
        window->connectDialog()->lstMeterType()->setCurrentIndex(0);
        window->connectDialog()->cmdConnect_Click();
        window->tmrConnection_Timer();
        // This is a fixed wait rather than a condition: if setup takes longer than 4 s, the first
        // timed writes would include it.
        wait(4000); // identified, backed up, every plug-in has its value
    }
    // Finds the plug-in whose "freValue" group box has this title and returns the box's parent
    // widget, or nullptr when no title matches.
    QWidget* setting(const QString& name) const {
        for (auto* frame : window->tabForm()->findChildren<QGroupBox*>("freValue"))
            if (frame->title() == name)
                return frame->parentWidget();
        return nullptr;
    }
};

void BM_EnterToReadBack(benchmark::State& state) {
    Workbench bench;
    QWidget* target = bench.setting(QStringLiteral("Calibration target"));
    auto* field = target->findChild<QLineEdit*>("txtValue");
    auto* label = target->findChild<QLabel*>("lblValue");
    int ticks = 0;
    // Counts update-timer timeouts; ticks is reset before each Enter, so every run adds only the
    // ticks between Enter and read-back.
    QObject::connect(bench.window->tmrUpdateMem(), &QTimer::timeout, [&ticks] { ++ticks; });
    int value = 500, runs = 0, totalTicks = 0;
    for (auto _ : state) {
        // A random delay from 0 to 499 ms spreads the Enter over the whole 500 ms cycle.
        wait(int(QRandomGenerator::global()->bounded(500)));
        // The value alternates, 600 on the first run and then 500, so every write changes what the
        // label must show.
        value = value == 500 ? 600 : 500;
        const QString shown = QString::number(value) + QStringLiteral(" ppm");
        field->setText(QString::number(value));
        QElapsedTimer clock;
        clock.start();
        ticks = 0;
        Q_EMIT field->returnPressed();
        // Polls every 2 ms until the label shows the new text with " ppm", giving up after 10 s,
        // so a write that never reads back costs about 10 s.
        while (label->text() != shown && clock.elapsed() < 10000)
            wait(2);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        totalTicks += ticks;
        ++runs;
    }
    // This is the mean number of update ticks a write needed; runs is never zero here, because the
    // registration fixes 12 iterations.
    state.counters["ticks_per_write"] = double(totalTicks) / runs;
}
BENCHMARK(BM_EnterToReadBack)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The platform must be set before QApplication is built, so the window runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once

#include "pontis/simulated_meter/simulated_meter.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <random>

namespace orvo {

class MeterFaults;
class WriteLedger;
class mdiMain;
namespace platform {
class RecordedMessages;
}
namespace test {
class EmulatorProcess;
}

// The whole program under faults: the real main window with the shipped
// plug-ins, its router and link, against the simulated meter in process or
// zentor-emu on a pseudo-terminal. Update ticks are driven one by one, the
// watchdog fires after its 2.5 s of ticks, fault bursts are armed at random,
// queued writes go out throughout, and after each burst the connection must
// recover or end with one of the program's own messages, and every write
// must have been told and read back as its outcome allows.
class SoakRun {
public:
    enum class Link { Simulated, Emulated };
    struct Options {
        Link link = Link::Simulated;
        qint64 cycles = 1000;
        quint32 seed = 1;
        int burstEvery = 25; // a burst on average every so many cycles; 0: none
        QString programFolder;
        QString emulator; // zentor-emu
    };
    struct Figures {
        qint64 cycles = 0;
        int plugins = 0; // on the tabs at the first connection
        int bursts = 0, recovered = 0, ended = 0;
        int queued = 0, done = 0, failed = 0, unknown = 0, confirmedByReadBack = 0;
        double rssWarmKiB = 0, rssEndKiB = 0, seconds = 0;
        QStringList problems;
    };

    explicit SoakRun(const Options& options);
    ~SoakRun();
    SoakRun(const SoakRun&) = delete;
    SoakRun& operator=(const SoakRun&) = delete;

    Figures run();
    // Called after every tick: the caller's sign that nothing hangs.
    void setProgress(std::function<void()> progress) { m_progress = std::move(progress); }

private:
    static constexpr int CycleWaitMs = 10000;
    bool start();
    bool connectMeter();
    void tick();
    void waitForCycle();
    void burst();
    bool settle();
    bool checkEnd(const QString& message);
    void verifyWrites();
    bool connected() const;
    void problem(const QString& text);

    Options m_options;
    Figures m_figures;
    std::mt19937 m_random;
    QTemporaryDir m_data;
    QTemporaryDir m_line;
    std::unique_ptr<platform::RecordedMessages> m_messages;
    std::shared_ptr<SimulatedMeter> m_meter;
    std::unique_ptr<test::EmulatorProcess> m_emulator;
    std::unique_ptr<MeterFaults> m_faults;
    std::unique_ptr<mdiMain> m_window;
    std::unique_ptr<WriteLedger> m_ledger;
    int m_watchdogMs = 0;
    std::function<void()> m_progress;
};

} // namespace orvo

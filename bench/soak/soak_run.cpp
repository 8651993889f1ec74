#include "soak_run.h"

#include "comm/connection_router.h"
#include "meter_description/definition_scrambler.h"
#include "meter_faults.h"
#include "platform/paths.h"
#include "platform/recorded_messages.h"
#include "plugin_host/plugin_handler.h"
#include "pontis/emulator_process.h"
#include "pontis/simulated_meter/profile_resolver.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "resident_memory.h"
#include "shell/frm_connect.h"
#include "shell/mdi_main.h"
#include "shell/status_panel.h"
#include "write_ledger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

namespace orvo {

namespace {

constexpr int WatchdogMs = 2500;
// A shorter reply time-out than the shipped 250 ms keeps faults on the
// serial line cheap; the emulator's late replies come after it.
constexpr int ReplyTimeoutMs = 100;
// Ticks a connection has after a burst to show it recovered or ended, and
// good ticks in a row that show it recovered.
constexpr int SettleTicks = 24;
constexpr int GoodTicks = 4;

// What the program may say when a connection ends: the watchdog's texts,
// the last reply's error after "Error: ", then maybe a line naming the
// setting changes not confirmed.
bool programsOwnEnd(const QString& shown) {
    const QString message = shown.section(QLatin1Char('\n'), 0, 0);
    static const QStringList texts = {
        QStringLiteral("Lost connection to ORVO interface"),
        QStringLiteral("Lost connection to meter"),
        QStringLiteral("Error: Corrupted reply from meter"),
        QStringLiteral("Error: Incomplete reply from meter"),
        QStringLiteral("Error: Malformed reply from meter"),
        QStringLiteral("Error: Meter asked to repeat the request"),
        QStringLiteral("Error: Write to meter failed"),
        QStringLiteral("Error: Meter did not answer"),
    };
    return texts.contains(message);
}

// The shipped plug-ins but the trend: it keeps a day of samples by the wall
// clock, and the soak runs cycles far faster than the 500 ms timer, so within
// a run it would keep every sample it was given. The per-machine list in the
// data folder is read before the shipped one.
bool writePluginListWithoutTrend(const QString& program, const QString& data) {
    QFile shipped(program + QStringLiteral("/Config/plugins.xml"));
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    QString list = QString::fromLatin1(unscrambleDefinitionBytes(shipped.readAll()));
    list.remove(QRegularExpression(QStringLiteral("<Plugin>\\s*<Name>[^<]*</Name>\\s*"
                                                  "<File>Kymo\\.[^<]*</File>.*?</Plugin>\\s*"),
                                   QRegularExpression::DotMatchesEverythingOption));
    QDir(data).mkpath(QStringLiteral("ORVO"));
    QFile own(data + QStringLiteral("/ORVO/ZAV_plugins.xml"));
    return own.open(QIODevice::WriteOnly) &&
           own.write(scrambleDefinitionBytes(list.toLatin1())) > 0;
}

} // namespace

SoakRun::SoakRun(const Options& options)
    : m_options(options), m_random(options.seed),
      m_messages(std::make_unique<platform::RecordedMessages>()) {}

SoakRun::~SoakRun() {
    m_window.reset();
    m_ledger.reset();
    platform::setProgramFolderOverride({});
    platform::setDataFolderOverride({});
}

void SoakRun::problem(const QString& text) {
    m_figures.problems << QStringLiteral("cycle %1: %2").arg(m_figures.cycles).arg(text);
}

bool SoakRun::start() {
    const QString program = m_options.programFolder;
    platform::setDataFolderOverride(m_data.path());
    platform::setProgramFolderOverride(program);
    if (!writePluginListWithoutTrend(program, m_data.path())) {
        problem(QStringLiteral("the shipped plug-in list could not be read"));
        return false;
    }
    if (m_options.link == Link::Simulated) {
        m_meter = std::make_shared<SimulatedMeter>();
        loadProfileWithDefinitions(*m_meter, program + "/zentor-demo.profile",
                                   program + "/Definitions");
        m_meter->setManualClock(true);
        m_faults = std::make_unique<MeterFaults>(m_meter);
    } else {
        m_emulator = std::make_unique<test::EmulatorProcess>(m_options.emulator);
        QString error;
        const QString link = m_line.filePath(QStringLiteral("zentor0"));
        if (!m_emulator->start({"--profile", program + "/zentor-demo.profile", "--link", link},
                               &error)) {
            problem(QStringLiteral("zentor-emu did not start: ") + error);
            return false;
        }
        QDir(m_data.path()).mkpath(QStringLiteral("ORVO"));
        QFile ini(m_data.path() + QStringLiteral("/ORVO/pontis.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        ini.write("transport = serial\ndevice = " + link.toUtf8() + "\n");
        ini.close();
        m_faults = std::make_unique<MeterFaults>(m_emulator.get());
    }
    m_window = std::make_unique<mdiMain>();
    clsConnectionRouter* router = m_window->connectionRouter();
    router->link()->setReplyTimeout(ReplyTimeoutMs);
    if (m_meter)
        router->link()->setTransport(std::make_unique<SimulatorTransport>(m_meter));
    else
        router->link()->setTransport(nullptr); // opens what pontis.ini names
    m_ledger = std::make_unique<WriteLedger>(router);
    m_ledger->setOwnersAlive([this] { return m_window->pluginHandler()->pluginCount() > 0; });
    m_window->tmrSplash_Timer();
    return connectMeter();
}

bool SoakRun::connected() const {
    return m_window->isConnected() && m_window->backupReady() &&
           m_window->statusPanel(1)->text() == QLatin1String("Connected");
}

bool SoakRun::connectMeter() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_messages->take();
        m_window->mnuConnect_Click();
        frmConnect* dialog = m_window->connectDialog();
        dialog->lstMeterType()->setCurrentIndex(0);
        dialog->cmdConnect_Click();
        m_window->tmrConnection_Timer();
        for (int i = 0; i < SettleTicks && !connected(); ++i)
            tick();
        if (connected())
            return true;
        // A connect that failed said so; one half made is ended by hand.
        if (m_window->isConnected())
            m_window->mnuConnect_Click();
    }
    problem(QStringLiteral("no connection after three attempts; shown: ") +
            m_messages->texts().join(QStringLiteral(" | ")));
    return false;
}

// One tick of the update timer, as the timer would give it; the watchdog
// fires once its interval has passed in ticks.
void SoakRun::tick() {
    QTimer* update = m_window->tmrUpdateMem();
    const int ms = update->interval();
    if (m_meter) {
        m_meter->advance(ms);
        m_meter->clearRequests(); // the model's own log is for tests
    }
    m_window->tmrUpdateMem_Timer();
    waitForCycle();
    if (m_window->tmrError()->isActive()) {
        m_watchdogMs += ms;
        if (m_watchdogMs >= WatchdogMs) {
            m_watchdogMs = 0;
            m_window->tmrError_Timer();
        }
    } else {
        m_watchdogMs = 0;
    }
    // What the event loop would deliver between ticks: the window system's
    // events (every dialog shown or closed queues some, its close among them,
    // and undelivered they piled up for the whole run) and what the program
    // left to delete. Timers are left alone, the soak gives the ticks itself.
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers |
                                    QEventLoop::ExcludeSocketNotifiers);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (m_progress)
        m_progress();
}

// The cycle's requests run on the link thread; its end comes back as an
// event.
void SoakRun::waitForCycle() {
    const QDeadlineTimer deadline(CycleWaitMs);
    while (m_window->connectionRouter()->Updating() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers |
                                            QEventLoop::ExcludeSocketNotifiers |
                                            QEventLoop::WaitForMoreEvents,
                                        10);
}

bool SoakRun::checkEnd(const QString& message) {
    ++m_figures.ended;
    if (!programsOwnEnd(message))
        problem(QStringLiteral("the connection ended with \"%1\"").arg(message));
    // Every write has been told by the time the plug-ins are gone.
    if (const int pending = m_ledger->pending())
        problem(QStringLiteral("%1 queued writes were never told after the connection ended")
                    .arg(pending));
    return connectMeter();
}

// After a burst: the connection recovers or ends with one of the program's own messages.
// Recovered means a few good ticks in a row: a tick with no page due asks
// the link nothing and proves nothing.
bool SoakRun::settle() {
    m_messages->take();
    int good = 0;
    for (int i = 0; i < SettleTicks; ++i) {
        tick();
        if (!m_messages->texts().isEmpty())
            return checkEnd(m_messages->texts().constLast());
        good = connected() && !m_window->tmrError()->isActive() ? good + 1 : 0;
        if (good >= GoodTicks) {
            ++m_figures.recovered;
            return true;
        }
    }
    problem(QStringLiteral("neither recovered nor ended; status \"%1\"")
                .arg(m_window->statusPanel(1)->text()));
    return false;
}

void SoakRun::verifyWrites() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (m_ledger->verify()) {
        case WriteLedger::Check::Ok:
        case WriteLedger::Check::Wrong: // the ledger names it
            return;
        case WriteLedger::Check::Unreadable:
            tick();
            // A connection that ends now must say so as after a burst.
            if (!m_messages->texts().isEmpty()) {
                checkEnd(m_messages->texts().constLast());
                m_messages->take();
                return;
            }
            break;
        }
    }
    problem(QStringLiteral("the written bytes could not be read back"));
}

void SoakRun::burst() {
    ++m_figures.bursts;
    m_faults->armBurst(m_random);
    const int length = int(1 + m_random() % 12);
    for (int i = 0; i < length && m_figures.cycles < m_options.cycles; ++i) {
        tick();
        ++m_figures.cycles;
        if (m_random() % 3 == 0 && m_window->isConnected())
            m_ledger->queueOne(m_random);
        if (!m_messages->texts().isEmpty())
            break; // the connection ended during the burst
    }
    if (!m_faults->clear())
        problem(m_faults->error());
    if (!m_messages->texts().isEmpty())
        checkEnd(m_messages->texts().constLast());
    else
        settle();
    m_messages->take();
    if (connected())
        verifyWrites();
}

SoakRun::Figures SoakRun::run() {
    QElapsedTimer clock;
    clock.start();
    if (!start())
        return m_figures;
    m_figures.plugins = m_window->pluginHandler()->pluginCount();
    const qint64 warmUp = std::max<qint64>(200, m_options.cycles / 10);
    while (m_figures.cycles < m_options.cycles && m_figures.problems.size() < 10 &&
           m_ledger->problems().size() < 10) {
        // Warm once every window the run shows has been drawn: the
        // connection help's picture, scaled, is drawn first after a
        // connection ends.
        const bool drawn = m_figures.ended > 0 || m_figures.cycles >= m_options.cycles / 2;
        if (m_figures.rssWarmKiB == 0 && m_figures.cycles >= warmUp && drawn)
            m_figures.rssWarmKiB = bench::residentKiB();
        if (m_options.burstEvery > 0 && m_random() % unsigned(m_options.burstEvery) == 0) {
            burst();
            continue;
        }
        tick();
        ++m_figures.cycles;
        if (m_random() % 3 == 0 && m_window->isConnected())
            m_ledger->queueOne(m_random);
        if (!m_messages->texts().isEmpty()) {
            problem(QStringLiteral("shown without a fault: ") + m_messages->texts().constLast());
            m_messages->take();
        }
    }
    m_figures.rssEndKiB = bench::residentKiB();
    // A user's disconnect ends the rest: every write has been told.
    m_faults->clear();
    if (m_window->isConnected())
        m_window->mnuConnect_Click();
    if (const int pending = m_ledger->pending())
        problem(QStringLiteral("%1 queued writes were never told at disconnect").arg(pending));
    const WriteLedger::Counts& c = m_ledger->counts();
    m_figures.queued = c.queued;
    m_figures.done = c.done;
    m_figures.failed = c.failed;
    m_figures.unknown = c.unknown;
    m_figures.confirmedByReadBack = c.confirmedByReadBack;
    m_figures.problems << m_ledger->problems();
    m_figures.seconds = double(clock.elapsed()) / 1000;
    return m_figures;
}

} // namespace orvo

/*
 * Drives the real main window against a paced emulator over a serial transport wrapped in
 * RecordingTransport, so every read lands in a shared log. Construction points the data and
 * program folders at a temporary directory and the built program folder. Destruction undoes this
 * after the window is gone and the emulator has stopped. open() must succeed before runTicks() and
 * takeReads() measure further update cycles.
 */
#include "slow_window.h"

#include "comm/connection_router.h"
#include "platform/paths.h"
#include "pontis/transports/serial/serial_transport.h"
#include "recording_transport.h"
#include "shell/frm_connect.h"
#include "shell/mdi_main.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace orvo::bench {

namespace {

constexpr int WaitMs = 60000;
// Four blocks of ten pages each, between the pages the shipped plug-ins read.
constexpr qint32 ExtraBlocks[] = {40, 60, 80, 100};
constexpr qint32 BlockPages = 10;
// The extra pages are registered at the router's own cycle step.
constexpr qint32 EveryCycle = clsConnectionRouter::CycleStepMs;

QString programFolder() {
    return QStringLiteral(ORVO_PROGRAM_DIR);
}

} // namespace

SlowWindow::SlowWindow() : m_reads(std::make_shared<ReadLog>()) {
    platform::setDataFolderOverride(m_data.path());
    platform::setProgramFolderOverride(programFolder());
}

SlowWindow::~SlowWindow() {
    // The window goes first, while the emulator and folder overrides it may still use exist.
    m_window.reset();
    m_emulator.stop();
    platform::setProgramFolderOverride({});
    platform::setDataFolderOverride({});
}

bool SlowWindow::open(int latencyMs, QString* error) {
    if (!m_emulator.start(
            {QStringLiteral("--profile"), programFolder() + QStringLiteral("/zentor-demo.profile"),
             QStringLiteral("--pace"), QStringLiteral("--latency"), QString::number(latencyMs)},
            error))
        return false;
    m_window = std::make_unique<mdiMain>();
    PontisLink* link = m_window->connectionRouter()->link();
    // On failure the open call has already set *error.
    auto serial = SerialTransport::open(m_emulator.port(), SerialLine(), link->settings(), error);
    if (!serial)
        return false;
    link->setTransport(std::make_unique<RecordingTransport>(std::move(serial), m_reads));
    m_window->show();
    // Calls the splash timer's handler directly instead of waiting for that timer.
    m_window->tmrSplash_Timer();
    if (!connectMeter(error))
        return false;
    // Pages 40-49, 60-69, 80-89 and 100-109 are registered for the sink, 40 in all.
    for (const qint32 first : ExtraBlocks)
        for (qint32 page = first; page < first + BlockPages; ++page)
            m_window->connectionRouter()->RegisterRead(page, false, &m_sink, EveryCycle);
    // Every page, the extra ones too, read once before anything is measured.
    if (runTicks(3))
        return true;
    *error = QStringLiteral("the window stopped ticking");
    return false;
}

bool SlowWindow::connectMeter(QString* error) {
    m_window->mnuConnect_Click();
    m_window->connectDialog()->lstMeterType()->setCurrentIndex(0);
    m_window->connectDialog()->cmdConnect_Click();
    m_window->tmrConnection_Timer(); // the 3 s wait for the meter to wake is no part of this
    const bool shown =
        runUntil([this] { return m_window->backupReady() && m_window->tabForm() != nullptr; });
    if (!shown)
        *error = QStringLiteral("no plug-in tabs within a minute; shown: ") +
                 m_messages.texts().join(QStringLiteral(" | "));
    return shown;
}

bool SlowWindow::runUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(WaitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        // A nested loop woken every 10 ms keeps the window's timers and sockets running while the
        // condition is polled.
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool SlowWindow::runTicks(int ticks) {
    QEventLoop loop;
    int seen = 0;
    // Connected after the window's own handler: it runs once the tick has ended.
    const QMetaObject::Connection tick =
        QObject::connect(m_window->tmrUpdateMem(), &QTimer::timeout, &loop, [&] {
            if (++seen >= ticks)
                loop.quit();
        });
    // Exiting with 1 on timeout makes exec() return non-zero, so the call reports false.
    QTimer::singleShot(WaitMs, &loop, [&loop] { loop.exit(1); });
    const bool ended = loop.exec() == 0;
    // The lambda refers to this call's locals, so it must not outlive them.
    QObject::disconnect(tick);
    return ended;
}

std::vector<Span> SlowWindow::takeReads() {
    return m_reads->take();
}

} // namespace orvo::bench

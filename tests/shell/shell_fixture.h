#pragma once

#include "comm/connection_router.h"
#include "platform/paths.h"
#include "pontis/simulated_meter/profile_resolver.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "recorders.h"
#include "shell/frm_connect.h"
#include "shell/mdi_main.h"
#include "support/files.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace orvo::test {

// The real main window on the shipped program folder, with its data folder in
// a temporary directory, recorders for messages and the desktop, and the
// shipped demo meter (manual clock) behind its router. Timer handlers are
// called directly, so nothing waits for a real interval.
struct ShellFixture {
    QTemporaryDir data;
    QString program = qEnvironmentVariable("ORVO_PROGRAM_DIR");
    MessageRecorder messages;
    DesktopRecorder desktop;
    std::shared_ptr<SimulatedMeter> meter = std::make_shared<SimulatedMeter>();
    std::unique_ptr<mdiMain> window;

    // The shipped program folder, or one a test laid out itself.
    explicit ShellFixture(const QString& programFolder = QString()) {
        if (!programFolder.isEmpty())
            program = programFolder;
        platform::setDataFolderOverride(data.path());
        platform::setProgramFolderOverride(program);
        loadProfileWithDefinitions(*meter, program + "/zentor-demo.profile",
                                   program + "/Definitions");
        meter->setManualClock(true);
        window = std::make_unique<mdiMain>();
        window->connectionRouter()->link()->setTransport(
            std::make_unique<SimulatorTransport>(meter));
    }
    ~ShellFixture() {
        window.reset();
        platform::setProgramFolderOverride({});
        platform::setDataFolderOverride({});
    }

    void endSplash() { window->tmrSplash_Timer(); }
    // The program ends and starts again, on the same data folder and meter.
    void restart() {
        window.reset();
        window = std::make_unique<mdiMain>();
        window->connectionRouter()->link()->setTransport(
            std::make_unique<SimulatorTransport>(meter));
        endSplash();
    }

    // File > Connect, choose the meter type at index, press Connect.
    void chooseMeter(int index) {
        window->mnuConnect_Click();
        frmConnect* dialog = window->connectDialog();
        dialog->lstMeterType()->setCurrentIndex(index);
        dialog->cmdConnect_Click();
    }
    // Choose, settle and run update ticks until the plug-ins are up.
    void connectAndIdentify(int index = 0) {
        chooseMeter(index);
        window->tmrConnection_Timer();
        for (int i = 0; i < 5 && !window->backupReady(); ++i)
            tick();
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            meter->advance(500);
            window->tmrUpdateMem_Timer();
            settle();
        }
    }
    // Until the link is free: a cycle, or an upload, runs on the link thread
    // and ends as an event.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!window->connectionRouter()->Updating(), 10000); }

    QString backupPath(const QString& identity) const {
        return data.path() + "/ORVO/OldSetFiles/" + identity + ".set";
    }
    // The log's messages without their time stamps; an empty line is "".
    QStringList logMessages() const { return mainLogMessages(data.path()); }
    int requests(SimulatedMeter::Request::Kind kind) const { return meter->count(kind); }
};

} // namespace orvo::test

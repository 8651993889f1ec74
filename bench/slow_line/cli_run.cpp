/*
 * Runs the command-line program as a child process against the emulator, timing its whole run and
 * reading the emulator's request counter before and after it, and writes the set files an upload
 * run needs. Each run gets its own data folder through XDG_DATA_HOME.
 */
#include "cli_run.h"

#include "pontis/simulated_meter/profile_resolver.h"
#include "pontis/simulated_meter/simulated_meter.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace orvo::bench {

namespace {

constexpr int WaitMs = 120000;

qint64 requestsServed(test::EmulatorProcess& emulator) {
    return emulator.stat(QStringLiteral("requests")).toLongLong();
}

} // namespace

CliRun runCli(test::EmulatorProcess& emulator, const QStringList& arguments,
              const QString& dataHome) {
    CliRun run;
    // The count is taken before the process starts, so requests is the difference of two counter
    // readings rather than the emulator's total.
    const qint64 before = requestsServed(emulator);
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    cli.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(ORVO_CLI_PATH),
              QStringList{QStringLiteral("--link"), emulator.port()} + arguments);
    // After 120 s without finishing, the run counts as failed even if the command would have
    // succeeded later.
    const bool finished = cli.waitForFinished(WaitMs);
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    // A run only counts as ok when the process ended normally with exit code 0; for any other run
    // its standard error is kept as the failure text.
    run.ok = finished && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    if (!run.ok)
        run.failure = QString::fromLocal8Bit(cli.readAllStandardError()).trimmed();
    run.requests = requestsServed(emulator) - before;
    return run;
}

bool writeUploadFiles(const QString& programFolder, const QString& folder) {
    SimulatedMeter meter;
    try {
        loadProfileWithDefinitions(meter, programFolder + QStringLiteral("/zentor-demo.profile"),
                                   programFolder + QStringLiteral("/Definitions"));
    } catch (const std::exception&) {
        return false;
    }
    const QByteArray eeprom = meter.eeprom();
    // The second array of each pair differs by case: all 0xFF for the whole EEPROM, and zeros with
    // 0xFF only at bytes 32 to 47 for the one page.
    QByteArray onePage(eeprom.size(), '\0');
    onePage.replace(32, 16, QByteArray(16, '\xFF'));
    // Both files must be written for true; the page file is only tried when the whole one was
    // written.
    return writeSetFile(folder + QStringLiteral("/whole.set"),
                        setFileText({eeprom, QByteArray(eeprom.size(), '\xFF')})) &&
           writeSetFile(folder + QStringLiteral("/page.set"), setFileText({eeprom, onePage}));
}

} // namespace orvo::bench

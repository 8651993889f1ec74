// zentor-emu: a simulated Zentor meter on a serial line, for tests and demos.
#include "control_channel.h"
#include "meter_emulator.h"
#include "platform/program_version.h"
#include "platform/standard_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvo;

namespace {

// Self-pipe: the signal handler writes a byte to one end and the event loop watches the other.
// Both stay -1 until quitOnSignals creates the pair.
int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    // Only write() runs in the handler, which keeps it async-signal-safe. The byte's value is
    // irrelevant, and a failed write is ignored.
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// SIGINT and SIGTERM end the event loop, so that the port and its symlink
// are cleaned up on the way out.
void quitOnSignals(QCoreApplication& app) {
    // Without the pair no handlers are installed, and the signals keep their default action, which
    // ends the process without closing the port or removing the link.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    // The byte is never read, so the notifier may fire again. quit() needs only the first
    // activation.
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // The handlers come after the notifier, so no signal arrives while nothing watches the pipe.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

void say(const QString& line) {
    // Flushed per line, so a process driving the emulator through a pipe sees each "port PATH" or
    // answer at once rather than when a buffer fills.
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Usage errors exit with 2, the same status as an "error" answer to a start-up command.
[[noreturn]] void usage(const QCommandLineParser& parser, const QString& problem) {
    std::fprintf(stderr, "zentor-emu: %s\n\n%s", problem.toLocal8Bit().constData(),
                 parser.helpText().toLocal8Bit().constData());
    std::exit(2);
}

// Always returns a value, because every bad option exits through usage(); main therefore
// dereferences the result unchecked.
std::optional<MeterEmulator::Options> options(const QCommandLineParser& parser) {
    MeterEmulator::Options o;
    o.profile = parser.value(QStringLiteral("profile"));
    o.definitions = parser.value(QStringLiteral("definitions"));
    o.port.tty = parser.value(QStringLiteral("tty"));
    o.port.linkPath = parser.value(QStringLiteral("link"));
    bool ok = false;
    // Base 0 accepts decimal, hex or octal: "127", "0x7F" and "0177" all give 127.
    const int address = parser.value(QStringLiteral("address")).toInt(&ok, 0);
    if (!ok || address < 0 || address > 255)
        usage(parser, QStringLiteral("--address wants 0 to 255"));
    o.busAddress = static_cast<std::uint8_t>(address);
    QString error;
    const auto line = SerialLine::parse(parser.value(QStringLiteral("baud")).toInt(),
                                        parser.value(QStringLiteral("line")), &error);
    if (!line)
        usage(parser, error);
    o.port.line = *line;
    // Left at -1 unless given, which applyLineOptions reads as keeping the profile's latency.
    if (parser.isSet(QStringLiteral("latency"))) {
        o.latencyMs = parser.value(QStringLiteral("latency")).toInt(&ok);
        if (!ok || o.latencyMs < 0 || o.latencyMs > LineTiming::MaxLatencyMs)
            usage(parser,
                  QStringLiteral("--latency wants 0 to %1 ms").arg(LineTiming::MaxLatencyMs));
    }
    o.pace = parser.isSet(QStringLiteral("pace"));
    // Checked against --baud even without --tty, because pacing takes its rate from that value.
    if (o.pace &&
        (line->baudRate < LineTiming::MinPaceBaud || line->baudRate > LineTiming::MaxPaceBaud))
        usage(parser, QStringLiteral("--pace wants a --baud from %1 to %2")
                          .arg(LineTiming::MinPaceBaud)
                          .arg(LineTiming::MaxPaceBaud));
    return o;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentor-emu"));
    QCoreApplication::setApplicationVersion(platform::programVersion());
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a simulated Zentor meter over a serial line. Prints \"port PATH\" once the port "
        "is open; reads commands on stdin, one a line (\"help\" lists them)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("profile"), QStringLiteral("Meter profile file."), QStringLiteral("file")},
        {QStringLiteral("definitions"),
         QStringLiteral("Definitions folder for the profile's memory-map names (default: "
                        "Definitions beside the profile)."),
         QStringLiteral("folder")},
        {QStringLiteral("tty"), QStringLiteral("Serve this tty instead of a new pseudo-terminal."),
         QStringLiteral("path")},
        {QStringLiteral("link"),
         QStringLiteral("Keep a symlink to the pseudo-terminal here (a stable device name)."),
         QStringLiteral("path")},
        {QStringLiteral("address"), QStringLiteral("Bus address to answer (default 127)."),
         QStringLiteral("n"), QStringLiteral("127")},
        {QStringLiteral("baud"),
         QStringLiteral("Line rate of a given tty, and of --pace (default 115200)."),
         QStringLiteral("rate"), QStringLiteral("115200")},
        {QStringLiteral("line"),
         QStringLiteral("Character frame of a given tty, and of --pace (default 8N1)."),
         QStringLiteral("frame"), QStringLiteral("8N1")},
        {QStringLiteral("latency"),
         QStringLiteral("Hold every reply back this long, as a USB adapter's latency timer "
                        "does (default 0, or the profile's)."),
         QStringLiteral("ms")},
        {QStringLiteral("pace"),
         QStringLiteral("Carry bytes at the line rate of --baud and --line, both ways, as a "
                        "real serial line does; a pseudo-terminal carries them at once.")},
        {{QStringLiteral("c"), QStringLiteral("command")},
         QStringLiteral("Run a command at start (repeatable), e.g. -c \"garbage always\"."),
         QStringLiteral("command")},
    });
    // A returned code means a standard option was answered and the program ends with it. Otherwise
    // parsing goes on.
    if (const std::optional<int> answered =
            platform::answerStandardOptions(parser, QCoreApplication::arguments()))
        return *answered;
    if (!parser.positionalArguments().isEmpty())
        usage(parser,
              QStringLiteral("unexpected argument ") + parser.positionalArguments().front());

    // Options are validated only after the standard ones, so --help still works beside a bad
    // --address.
    MeterEmulator emulator(*options(parser));
    QObject::connect(&emulator, &MeterEmulator::notice, &say);
    QString error;
    // A profile or port failure at start exits with 1, apart from usage's 2.
    if (!emulator.start(&error)) {
        std::fprintf(stderr, "zentor-emu: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // -c commands run in order before stdin is read. The first "error" answer ends the program
    // with 2, and "quit" ends it with 0 before the event loop ever runs.
    for (const QString& command : parser.values(QStringLiteral("command"))) {
        const QString answer = emulator.execute(command);
        say(answer);
        if (answer.startsWith(QLatin1String("error")))
            return 2;
        if (emulator.quitRequested())
            return 0;
    }
    ControlChannel control(STDIN_FILENO);
    QObject::connect(&control, &ControlChannel::command, &emulator,
                     [&emulator](const QString& line) { say(emulator.execute(line)); });
    // Installed only now, so a signal during start-up still takes its default action.
    quitOnSignals(app);
    // When exec() returns, the emulator and its port go out of scope, and the port's destructor
    // closes it and removes the symlink.
    return app.exec();
}

// orvo-cli: the meter from a terminal and from scripts, through the same
// link, router, definitions and set-file code as the window.
#include "cli_failure.h"
#include "cli_output.h"
#include "command.h"
#include "link_fanout.h"
#include "name_match.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/standard_options.h"
#include "pontis/link/pontis_config.h"
#include "pontis/transports/serial/link_device_finder.h"

#include <QCoreApplication>

using namespace orvo;
using namespace orvo::cli;

namespace {

const QString LinkOption = QStringLiteral("link");
const QString MeterOption = QStringLiteral("meter");
const QString AgainstMeterOption = QStringLiteral("against-meter");
const QString RecordOption = QStringLiteral("record");
// The link device's USB ids, as the router sets them on its link.
constexpr qint32 LinkVendorId = 1204;
constexpr qint32 LinkProductId = -3534;

// These options take the next argument as their value. commandName skips that value, so a device
// or file name is never taken for the command.
bool takesValue(const QString& argument) {
    return argument == QLatin1String("--") + LinkOption ||
           argument == QLatin1String("--") + MeterOption ||
           argument == QLatin1String("--") + RecordOption;
}

// The first argument that is neither an option nor an option's value.
QString commandName(const QStringList& args) {
    // The scan starts at 1 to pass over the program's path. For "orvo-cli --link COM3 read x" it
    // skips COM3 and returns "read". Options written with "=" start with '-' and are skipped
    // whole.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (takesValue(args[i])) {
            ++i;
            continue;
        }
        if (!args[i].startsWith(QLatin1Char('-')))
            return args[i];
    }
    return {};
}

QStringList commandNames() {
    QStringList names;
    for (const Command& c : commands())
        names << c.name;
    return names;
}

// A command by its name, without regard to case or by its start.
const Command* findCommand(const QString& name) {
    // The match allows any case or a unique start. When found equals no command's name, the loop
    // falls through and null is returned.
    const QString found = matchName(name, commandNames()).found;
    for (const Command& c : commands())
        if (c.name == found)
            return &c;
    return nullptr;
}

// diff A --meter: "--meter" without a name compares with the meter.
QStringList markAgainstMeter(QStringList args, bool* marked) {
    // This runs before parsing, since the parser would demand a value for --meter. A --meter
    // followed by nothing, or by another option, becomes --against-meter. One followed by a name
    // skips that name. "diff a.set --meter --json" becomes "diff a.set --against-meter --json",
    // while "diff a.set --meter X" stays as it is.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] != QLatin1String("--") + MeterOption)
            continue;
        if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1Char('-'))) {
            args[i] = QLatin1String("--") + AgainstMeterOption;
            *marked = true;
        } else {
            ++i;
        }
    }
    return args;
}

// This is the text that follows the option list in the general help, which is shown only when no
// command was found. Name and syntax are trimmed, so a command without syntax leaves no trailing
// space.
QString commandList() {
    QString text = QStringLiteral("\nCommands:\n");
    for (const Command& c : commands())
        text += QStringLiteral("  %1\n      %2\n")
                    .arg((c.name + QLatin1Char(' ') + c.syntax).trimmed(), c.description);
    text += QStringLiteral("\nNames of commands, variables and meters match without regard to "
                           "case and by a\nunique start (\"id\" is identify); a variable also "
                           "answers to its memory-map name.\n"
                           "\"orvo-cli COMMAND --help\" shows a command's options.\n"
                           "Exit status: 0 done, 1 meter or link failure, 2 usage or bad "
                           "input, 3 verify failed, 4 outcome unknown (neither the meter's\n"
                           "answer nor a read-back says what it holds: it may hold the new "
                           "value);\n"
                           "diff: 0 the same, 1 different, 2 trouble.\n"
                           "Several links (--link given again, or --link all): the command "
                           "runs on each meter at once,\n"
                           "its lines start with the link and the serial number, a summary "
                           "ends the output, and\n"
                           "the status is 0 only when every meter succeeded, else the highest "
                           "of theirs (4 above 3\n"
                           "above 2 above 1). The same serial number on two links is a "
                           "failure on both.\n");
    return text;
}

// These options are shared by every command. --link is read later with values(), so each
// repetition adds one link.
void addGlobalOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {LinkOption,
         QStringLiteral("Serial device of the link instead of pontis.ini's; again for several, "
                        "\"all\" for every link device attached."),
         QStringLiteral("device")},
        {RecordOption,
         QStringLiteral("Add a row per meter to this production record (CSV when it ends in "
                        ".csv, else JSON lines)."),
         QStringLiteral("file")},
        {MeterOption, QStringLiteral("Meter name from config/Meters.lst (default: its first)."),
         QStringLiteral("name")},
        {QStringLiteral("json"), QStringLiteral("Print one JSON document (watch: one per row).")},
    });
    parser.addHelpOption();
    parser.addVersionOption();
}

// Usage problems go to standard error with a pointer to --help, and return status 2 as the
// exit-status text states.
int usage(const QString& text) {
    CliOutput::error(text + QStringLiteral(" (see orvo-cli --help)"));
    return BadInput;
}

// The links named, "all" standing for every link device attached (found as
// pontis.ini's "device = auto" finds one).
QStringList resolveLinks(const QStringList& given) {
    QStringList links;
    for (const QString& link : given) {
        // Any name other than "all" is kept as given, in order. "all", in any case, expands in
        // place to every attached link device. "--link COM3 --link all" can therefore name COM3
        // twice, which LinkFanout's refusal turns down.
        if (link.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0) {
            links << link;
            continue;
        }
        // The config is loaded again for each "all" entry. A search that finds no device ends the
        // call with a meter failure carrying the finder's reason.
        const PontisConfig config = PontisConfig::load(platform::programFolder());
        const LinkDeviceFinder finder(config.resolve(config.sysfsRoot),
                                      config.resolve(config.deviceFolder));
        QString why;
        const QStringList found = finder.findAll(LinkVendorId, LinkProductId, &why);
        if (found.isEmpty())
            fail(MeterFailure, why);
        links << found;
    }
    return links;
}

int runOnLinks(const Command& command, CommandContext& context) {
    try {
        // With no --link the list is empty, and LinkFanout turns that into one run on pontis.ini's
        // link.
        const QStringList links = resolveLinks(context.parser.values(LinkOption));
        std::optional<ProductionRecord> record;
        if (context.parser.isSet(RecordOption))
            record.emplace(context.parser.value(RecordOption));
        LinkFanout fanout(command, context, links, record);
        // The refusal is checked before the record is checked, so a usage problem returns status 2
        // before record->check runs. Only then do the meters run.
        const QString refused = fanout.refusal();
        if (!refused.isEmpty())
            return usage(refused);
        QString why;
        if (record && !record->check(&why))
            fail(BadInput, why);
        return fanout.run();
    } catch (const CliFailure& failure) {
        CliOutput::error(failure.text);
        return failure.status;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvo-cli"));
    platform::RecordedMessages messages;
    QStringList args = QCoreApplication::arguments();
    // The command is found before the parser is built, because its options and positional help
    // depend on which command it is.
    const QString name = commandName(args);
    const Command* command = findCommand(name);
    bool againstMeter = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The meter from a terminal."));
    addGlobalOptions(parser);
    // Only the found command's options are added, so "COMMAND --help" lists just those.
    // --against-meter exists only for diff, after markAgainstMeter has rewritten the arguments.
    if (command) {
        if (command->name == QLatin1String("diff")) {
            args = markAgainstMeter(args, &againstMeter);
            parser.addOption({AgainstMeterOption, QStringLiteral("Compare with the meter.")});
        }
        parser.addOptions(command->options);
        parser.addPositionalArgument(
            command->name, command->description,
            (command->name + QLatin1Char(' ') + command->syntax).trimmed());
    } else {
        parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."),
                                     QStringLiteral("COMMAND [arguments]"));
    }
    // Help, version and parse errors are answered here and end the program with the returned
    // status. The general help gets the command list only when no command was found.
    if (const std::optional<int> answered = platform::answerStandardOptions(
            parser, args, command ? QStringLiteral("\n") : commandList()))
        return *answered;
    // This comes after the standard options, so "orvo-cli --help" works without a command.
    if (!command) {
        if (name.isEmpty())
            return usage(QStringLiteral("No command given"));
        return usage(unmatchedText(QStringLiteral("command"), name, matchName(name, commandNames()),
                                   commandNames()));
    }
    CliOutput out(parser.isSet(QStringLiteral("json")));
    // Positional arguments begin with the command word, which mid(1) drops. The session's link
    // stays empty here, and each run sets it from its own link.
    CommandContext context{parser,   parser.positionalArguments().mid(1),
                           out,      SessionOptions{QString(), parser.value(MeterOption), {}},
                           messages, againstMeter};
    const int status = runOnLinks(*command, context);
    // Flushed after every run and the summary, so output still held by CliOutput is written before
    // the status is returned.
    out.flush();
    return status;
}

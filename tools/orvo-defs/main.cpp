// orvo-defs: the definition-file tool. One table of commands; a new command
// is one more row and one more run function.

#include "commands.h"
#include "platform/program_version.h"

#include <QString>
#include <QStringList>
#include <cstdio>

namespace {

// One row of the table. name is matched against the first argument, usage is the help line, and
// run is given the remaining arguments.
struct Command {
    const char* name;
    const char* usage;
    int (*run)(const QStringList& args);
};

constexpr Command Commands[] = {
    {"scramble", "scramble IN OUT      store a plain definition file scrambled",
     orvo::defs::runScramble},
    {"unscramble", "unscramble IN OUT    turn a stored file back into plain text",
     orvo::defs::runUnscramble},
    {"dump", "dump FILE [--plain]  print the parsed file as JSON", orvo::defs::runDump},
    {"plugins", "plugins FILE [--plain]  print the entries of a plug-in list as JSON",
     orvo::defs::runPlugins},
};

// Help goes to stdout, and the same text goes to stderr after a usage error.
void printUsage(std::FILE* to) {
    std::fputs("usage: orvo-defs COMMAND ARGS...\n", to);
    for (const Command& c : Commands)
        std::fprintf(to, "  orvo-defs %s\n", c.usage);
    std::fputs("  orvo-defs --help | --version\n", to);
}

// A usage error exits with 2, as the commands' own argument errors do.
int usage() {
    printUsage(stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.isEmpty())
        return usage();
    // Asked for anywhere on the line, help and the version are all that is done.
    for (const QString& a : args) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h") ||
            a == QLatin1String("--help-all")) {
            printUsage(stdout);
            return 0;
        }
        if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
            std::printf("orvo-defs %s\n", qPrintable(orvo::platform::programVersion()));
            return 0;
        }
    }
    // The first argument must equal a command name exactly, case included; e.g. "scramble a b"
    // calls runScramble with {"a", "b"}. The help and version options are looked for on the whole
    // line first, so "scramble x --help" prints help instead.
    for (const Command& c : Commands)
        if (args.front() == QLatin1String(c.name))
            return c.run(args.mid(1));
    orvo::defs::printError(QStringLiteral("unknown command \"%1\"").arg(args.front()));
    return usage();
}

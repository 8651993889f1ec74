/*
 * Answers help, version and a refused command line in one pass, before the program does any work
 * of its own.
 */
#include "platform/standard_options.h"

#include "platform/program_version.h"

#include <QCoreApplication>
#include <QTextStream>

namespace orvo::platform {

std::optional<int> answerStandardOptions(QCommandLineParser& parser, const QStringList& arguments,
                                         const QString& moreHelp) {
    // The parse result is kept but not acted on yet, so --help or --version still answer when
    // another argument is refused.
    const bool parsed = parser.parse(arguments);
    const QString name = QCoreApplication::applicationName();
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        QTextStream(stdout) << parser.helpText() << moreHelp;
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << name << ' ' << programVersion() << '\n';
        return 0;
    }
    // Reached only when no help or version option was set; the parser's own error text is printed
    // under the application's name.
    if (!parsed) {
        QTextStream(stderr) << name << ": " << parser.errorText() << " (see " << name
                            << " --help)\n";
        return 2;
    }
    return std::nullopt;
}

} // namespace orvo::platform

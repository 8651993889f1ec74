// ORVO: the workbench for Zentor meters.
#include "platform/program_version.h"
#include "platform/standard_options.h"
#include "shell/display_guard.h"
#include "shell/program.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "The workbench for Zentor CO2 meters: connect to a meter, watch and change its "
        "values, save and upload set files.\nThe window needs a display (X11 or Wayland); "
        "orvo-cli reaches the meter from a terminal."));
    parser.addHelpOption();
    parser.addVersionOption();
}

// Help and the version need no display: they are answered before Qt looks
// for one.
bool asksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

int answer(QCoreApplication& app) {
    QCommandLineParser parser;
    describe(parser);
    return orvo::platform::answerStandardOptions(parser, app.arguments()).value_or(0);
}

} // namespace

int main(int argc, char** argv) {
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        return answer(app);
    }
    orvo::DisplayGuard guard(QStringLiteral("orvo"));
    QApplication app(argc, argv);
    guard.release();
    // What Qt left of the line after its own options is ours: nothing.
    QCommandLineParser parser;
    describe(parser);
    if (const std::optional<int> refused =
            orvo::platform::answerStandardOptions(parser, QApplication::arguments()))
        return *refused;
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "orvo: unexpected argument %s (see orvo --help)\n",
                     qPrintable(parser.positionalArguments().front()));
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("ORVO"));
    // What About shows, as --version prints it.
    QApplication::setApplicationVersion(orvo::platform::programVersion());
    orvo::Program program;
    return QApplication::exec();
}

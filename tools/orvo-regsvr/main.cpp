// Registers or unregisters a component library in a component registry, by
// calling the library's own DllRegisterServer / DllUnregisterServer.
#include "platform/component_registry.h"
#include "platform/component_server.h"
#include "platform/paths.h"
#include "platform/program_version.h"
#include "platform/standard_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTextStream>

using namespace orvo::platform;

namespace {

// The parser's option name and the rewrite of the old "/u" switch both use this, so both spellings
// set the same option.
const QString UnregisterOption = QStringLiteral("unregister");

// Declares help, version, -u/--unregister, LIBRARY and an optional REGISTRY. The help text shows
// the default registry path.
void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Registers the program identifiers a plug-in library serves, so that ORVO "
                       "can create its objects.\nREGISTRY defaults to %1.")
            .arg(ComponentRegistry::defaultPath()));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({{QStringLiteral("u"), UnregisterOption},
                      QStringLiteral("Remove the library's identifiers instead.")});
    parser.addPositionalArgument(QStringLiteral("LIBRARY"), QStringLiteral("The plug-in library."));
    parser.addPositionalArgument(QStringLiteral("REGISTRY"),
                                 QStringLiteral("The component registry to change."),
                                 QStringLiteral("[REGISTRY]"));
}

// Status 1 means a failure at run time; usage below returns 2 for a wrong command line.
int fail(const QString& text) {
    QTextStream(stderr) << "orvo-regsvr: " << text << "\n";
    return 1;
}

int usage(const QString& text) {
    QTextStream(stderr) << "orvo-regsvr: " << text << " (see orvo-regsvr --help)\n";
    return 2;
}

// "/u" as the first argument, as the self-registration tool of old spelt it.
QStringList withOldSwitch(QStringList args) {
    // args[0] is the program, so only the first real argument is looked at. "orvo-regsvr /u
    // lib.so" is read as "orvo-regsvr --unregister lib.so", while "/u" anywhere else stays a
    // positional argument.
    if (args.size() > 1 && args[1] == QLatin1String("/u"))
        args[1] = QStringLiteral("--") + UnregisterOption;
    return args;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvo-regsvr"));
    QCoreApplication::setApplicationVersion(programVersion());
    QCommandLineParser parser;
    describe(parser);
    // A value here is the exit status to end with. When there is none, the parsed options are used
    // below.
    if (const std::optional<int> answered =
            answerStandardOptions(parser, withOldSwitch(app.arguments())))
        return *answered;
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty() || args.size() > 2)
        return usage(QStringLiteral("wants a LIBRARY and at most one REGISTRY"));
    const bool unregister = parser.isSet(UnregisterOption);
    // Both paths are made absolute before they reach the library, so a relative path means one
    // under this tool's current directory.
    const QString libraryPath = QFileInfo(args[0]).absoluteFilePath();
    const QString registry =
        args.size() > 1 ? QFileInfo(args[1]).absoluteFilePath() : ComponentRegistry::defaultPath();
    QLibrary library(libraryPath);
    if (!library.load())
        return fail(library.errorString());
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<DllRegisterServerFn>(library.resolve(entry));
    if (!fn)
        return fail(QStringLiteral("%1 has no %2").arg(libraryPath, QLatin1String(entry)));
    // The settings folder of an installation is there; a folder named for a
    // new registry may not be yet.
    QDir().mkpath(QFileInfo(registry).absolutePath());
    // The UTF-8 copies are held in named variables, so the constData pointers stay valid through
    // the call.
    const QByteArray reg = registry.toUtf8(), lib = libraryPath.toUtf8();
    // Any result other than ComponentOk counts as failure.
    if (fn(reg.constData(), lib.constData()) != ComponentOk)
        return fail(QStringLiteral("%1 failed for %2 (can it be written?)")
                        .arg(QLatin1String(entry), registry));
    return 0;
}

// Registers or unregisters a component library in a component registry, by
// calling the library's own DllRegisterServer / DllUnregisterServer.
#include "platform/component_registry.h"
#include "platform/component_server.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTextStream>

using namespace orvo::platform;

namespace {

int usage(QTextStream& err) {
    err << "usage: orvo-regsvr [-u] LIBRARY [REGISTRY]\n"
           "  registers LIBRARY's program identifiers in REGISTRY (default: components.reg\n"
           "  beside this program); -u removes them again\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    const bool unregister = !args.isEmpty() && (args.front() == "-u" || args.front() == "/u");
    if (unregister)
        args.pop_front();
    if (args.isEmpty() || args.size() > 2)
        return usage(err);
    const QString libraryPath = QFileInfo(args[0]).absoluteFilePath();
    const QString registry =
        args.size() > 1 ? QFileInfo(args[1]).absoluteFilePath() : ComponentRegistry::defaultPath();
    QLibrary library(libraryPath);
    if (!library.load()) {
        err << "orvo-regsvr: " << library.errorString() << "\n";
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<DllRegisterServerFn>(library.resolve(entry));
    if (!fn) {
        err << "orvo-regsvr: " << libraryPath << " has no " << entry << "\n";
        return 1;
    }
    // The settings folder of an installation is there; a folder named for a
    // new registry may not be yet.
    QDir().mkpath(QFileInfo(registry).absolutePath());
    const QByteArray reg = registry.toUtf8(), lib = libraryPath.toUtf8();
    if (fn(reg.constData(), lib.constData()) != ComponentOk) {
        err << "orvo-regsvr: " << entry << " failed for " << registry << "\n";
        return 1;
    }
    return 0;
}

// The entry points of the Kymo component library: the only symbols it
// exports.
#include "platform/component_server.h"
#include "kymo/trend.h"

#include <QApplication>

namespace {

const char* const TrendProgId = "Kymo.clsTrend";

} // namespace

extern "C" {

Q_DECL_EXPORT long DllRegisterServer(const char* registryPath, const char* libraryPath) {
    return orvo::platform::registerComponents(registryPath, libraryPath,
                                              {QString::fromLatin1(TrendProgId)});
}

Q_DECL_EXPORT long DllUnregisterServer(const char* registryPath, const char* libraryPath) {
    return orvo::platform::unregisterComponents(registryPath, libraryPath);
}

Q_DECL_EXPORT long DllGetClassObject(const char* progId, QObject** object) {
    if (!progId || !object || qstricmp(progId, TrendProgId) != 0)
        return orvo::platform::ComponentNotServed;
    // The plug-in's window needs a widget application to live in.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return orvo::platform::ComponentFalse;
    *object = new kymo::clsTrend;
    return orvo::platform::ComponentOk;
}

Q_DECL_EXPORT long DllCanUnloadNow() {
    return kymo::clsTrend::alive() == 0 ? orvo::platform::ComponentOk
                                        : orvo::platform::ComponentFalse;
}
}

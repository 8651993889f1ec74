// The entry points of the Tessel component library: the only symbols it
// exports.
#include "platform/component_server.h"
#include "tessel/value.h"

#include <QApplication>

namespace {

const char* const ValueProgId = "Tessel.clsValue";

} // namespace

extern "C" {

Q_DECL_EXPORT long DllRegisterServer(const char* registryPath, const char* libraryPath) {
    return orvo::platform::registerComponents(registryPath, libraryPath,
                                              {QString::fromLatin1(ValueProgId)});
}

Q_DECL_EXPORT long DllUnregisterServer(const char* registryPath, const char* libraryPath) {
    return orvo::platform::unregisterComponents(registryPath, libraryPath);
}

Q_DECL_EXPORT long DllGetClassObject(const char* progId, QObject** object) {
    if (!progId || !object || qstricmp(progId, ValueProgId) != 0)
        return orvo::platform::ComponentNotServed;
    // The plug-in's window needs a widget application to live in.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return orvo::platform::ComponentFalse;
    *object = new tessel::clsValue;
    return orvo::platform::ComponentOk;
}

Q_DECL_EXPORT long DllCanUnloadNow() {
    return tessel::clsValue::alive() == 0 ? orvo::platform::ComponentOk
                                          : orvo::platform::ComponentFalse;
}
}

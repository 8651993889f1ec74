// The entry points of the Stylus component library: the only symbols it
// exports.
#include "platform/component_server.h"
#include "stylus/setting.h"

#include <QApplication>

namespace {

const char* const SettingProgId = "Stylus.clsSetting";

} // namespace

extern "C" {

Q_DECL_EXPORT long DllRegisterServer(const char* registryPath, const char* libraryPath) {
    return orvo::platform::registerComponents(registryPath, libraryPath,
                                              {QString::fromLatin1(SettingProgId)});
}

Q_DECL_EXPORT long DllUnregisterServer(const char* registryPath, const char* libraryPath) {
    return orvo::platform::unregisterComponents(registryPath, libraryPath);
}

Q_DECL_EXPORT long DllGetClassObject(const char* progId, QObject** object) {
    if (!progId || !object || qstricmp(progId, SettingProgId) != 0)
        return orvo::platform::ComponentNotServed;
    // The plug-in's window needs a widget application to live in.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return orvo::platform::ComponentFalse;
    *object = new stylus::clsSetting;
    return orvo::platform::ComponentOk;
}

Q_DECL_EXPORT long DllCanUnloadNow() {
    return stylus::clsSetting::alive() == 0 ? orvo::platform::ComponentOk
                                            : orvo::platform::ComponentFalse;
}
}

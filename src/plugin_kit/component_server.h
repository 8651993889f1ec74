#pragma once

// The four entry points of a plug-in library in one line:
//
//     ORVO_PLUGIN_SERVER("Tessel.clsValue", tessel::clsValue)
//
// The library serves that one program identifier with objects of the class,
// a PluginContract; it can be unloaded when none of them is alive.
#include "platform/component_server.h"
#include "plugin_kit/plugin_contract.h"

namespace orvo::plugin_kit {

// Why no object is made for an identifier asked for: ComponentOk when one
// may be. An object with a window needs a widget application to live in.
long refuseObject(const char* asked, const char* served, QObject** object);

template <typename Plugin>
long serveObject(const char* asked, const char* served, QObject** object) {
    const long refusal = refuseObject(asked, served, object);
    if (refusal == platform::ComponentOk)
        *object = new Plugin;
    return refusal;
}

long canUnloadNow();

} // namespace orvo::plugin_kit

#define ORVO_PLUGIN_SERVER(progId, Plugin)                                                         \
    extern "C" {                                                                                   \
    Q_DECL_EXPORT long DllRegisterServer(const char* registryPath, const char* libraryPath) {      \
        return orvo::platform::registerComponents(registryPath, libraryPath,                       \
                                                  {QStringLiteral(progId)});                       \
    }                                                                                              \
    Q_DECL_EXPORT long DllUnregisterServer(const char* registryPath, const char* libraryPath) {    \
        return orvo::platform::unregisterComponents(registryPath, libraryPath);                    \
    }                                                                                              \
    Q_DECL_EXPORT long DllGetClassObject(const char* asked, QObject** object) {                    \
        return orvo::plugin_kit::serveObject<Plugin>(asked, progId, object);                       \
    }                                                                                              \
    Q_DECL_EXPORT long DllCanUnloadNow() {                                                         \
        return orvo::plugin_kit::canUnloadNow();                                                   \
    }                                                                                              \
    }

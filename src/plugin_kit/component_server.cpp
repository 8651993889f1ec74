/*
 * Answers the library entry points that ORVO_PLUGIN_SERVER exports: whether an object may be made
 * for an identifier, and whether the library may unload.
 */
#include "plugin_kit/component_server.h"

#include <QApplication>

namespace orvo::plugin_kit {

long refuseObject(const char* asked, const char* served, QObject** object) {
    // Identifiers match without regard to case.
    if (!asked || !object || qstricmp(asked, served) != 0)
        return platform::ComponentNotServed;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return platform::ComponentFalse;
    return platform::ComponentOk;
}

long canUnloadNow() {
    return PluginContract::alive() == 0 ? platform::ComponentOk : platform::ComponentFalse;
}

} // namespace orvo::plugin_kit

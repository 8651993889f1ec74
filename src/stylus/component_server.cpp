// The four entry points of the Stylus component library, its only exports.
#include "plugin_kit/component_server.h"
#include "stylus/setting.h"

ORVO_PLUGIN_SERVER("Stylus.clsSetting", stylus::clsSetting)

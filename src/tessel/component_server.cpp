// The four entry points of the Tessel component library, its only exports.
#include "plugin_kit/component_server.h"
#include "tessel/value.h"

ORVO_PLUGIN_SERVER("Tessel.clsValue", tessel::clsValue)

// The four entry points of the Kymo component library, its only exports.
#include "plugin_kit/component_server.h"
#include "kymo/trend.h"

ORVO_PLUGIN_SERVER("Kymo.clsTrend", kymo::clsTrend)

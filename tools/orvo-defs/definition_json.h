#pragma once

#include <QByteArray>

namespace orvo {
class clsDefinitionFile;
}

namespace orvo::defs {

// The parsed file as JSON (UTF-8): {"variables":[{"name":…,"value":…}],
// "tables":[{"name":…,"head":[…],"rows":[[{"name":…,"value":…},…],…]}]}.
// An integer value is a JSON number, a text value a JSON string.
QByteArray definitionToJson(const clsDefinitionFile& file);

} // namespace orvo::defs

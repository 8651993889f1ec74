#pragma once

#include <QObject>
#include <QString>

namespace orvo::platform {

// Creates an object from its program identifier through the component
// registry (by default the local one, then the program folder's:
// ComponentRegistry::searchPaths). Raises orvo::Error when the
// identifier is not registered, its library does not load or does not serve
// it. The caller owns the object. Libraries stay loaded for the run.
QObject* createObject(const QString& progId);
QObject* createObject(const QString& progId, const QString& registryPath);

} // namespace orvo::platform

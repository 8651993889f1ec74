/*
 * Shared bodies of the registration entry points: each loads the registry at the given path,
 * changes it and saves it, returning ComponentOk or ComponentFalse.
 */
#include "platform/component_server.h"

#include "platform/component_registry.h"

namespace orvo::platform {

long registerComponents(const char* registryPath, const char* libraryPath,
                        const QStringList& progIds) {
    if (!registryPath || !libraryPath)
        return ComponentFalse;
    ComponentRegistry registry(QString::fromUtf8(registryPath));
    // A registry that cannot be read is not saved, so it is never overwritten with an empty one.
    if (!registry.load())
        return ComponentFalse;
    for (const QString& id : progIds)
        registry.add(id, QString::fromUtf8(libraryPath));
    return registry.save() ? ComponentOk : ComponentFalse;
}

long unregisterComponents(const char* registryPath, const char* libraryPath) {
    if (!registryPath || !libraryPath)
        return ComponentFalse;
    ComponentRegistry registry(QString::fromUtf8(registryPath));
    if (!registry.load())
        return ComponentFalse;
    // The file is saved even when no entry matched.
    registry.removeLibrary(QString::fromUtf8(libraryPath));
    return registry.save() ? ComponentOk : ComponentFalse;
}

} // namespace orvo::platform

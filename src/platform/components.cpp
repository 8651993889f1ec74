/*
 * Creates plug-in objects by identifier. The one-argument form walks
 * ComponentRegistry::searchPaths and hands the first registry that names the identifier to the
 * two-argument form, which loads the registry's library with QLibrary and asks its
 * DllGetClassObject for the object. Each failure raises Error with CannotCreate and a reason.
 */
#include "platform/components.h"

#include "platform/component_registry.h"
#include "platform/component_server.h"
#include "platform/error.h"

#include <QLibrary>

namespace orvo::platform {

namespace {

constexpr int CannotCreate = 429;

[[noreturn]] void cannotCreate(const QString& progId, const QString& why) {
    throw Error(CannotCreate, QStringLiteral("components"),
                QStringLiteral("ActiveX component can't create object: %1 (%2)").arg(progId, why));
}

} // namespace

QObject* createObject(const QString& progId) {
    const QStringList registries = ComponentRegistry::searchPaths();
    for (const QString& path : registries) {
        ComponentRegistry registry(path);
        // A registry that cannot be read stops the search instead of being skipped; a missing one
        // loads as empty and the search goes on.
        if (!registry.load())
            cannotCreate(progId, registry.error());
        if (!registry.library(progId).isEmpty())
            return createObject(progId, path);
    }
    // Example reason with two registries: "not registered in A or B".
    cannotCreate(
        progId,
        QStringLiteral("not registered in %1").arg(registries.join(QStringLiteral(" or "))));
}

QObject* createObject(const QString& progId, const QString& registryPath) {
    ComponentRegistry registry(registryPath);
    if (!registry.load())
        cannotCreate(progId, registry.error());
    const QString path = registry.library(progId);
    if (path.isEmpty())
        cannotCreate(progId, QStringLiteral("not registered in %1").arg(registryPath));
    // QLibrary's destructor does not unload the library, so it stays loaded after this object
    // goes.
    QLibrary library(path);
    if (!library.load())
        cannotCreate(progId, library.errorString());
    auto getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(library.resolve("DllGetClassObject"));
    if (!getClassObject)
        cannotCreate(
            progId,
            QStringLiteral("%1 is no plug-in library: it has no DllGetClassObject").arg(path));
    QObject* object = nullptr;
    const QByteArray id = progId.toUtf8();
    // The object is taken only when the call returns ComponentOk and also sets a non-null pointer.
    if (getClassObject(id.constData(), &object) != ComponentOk || !object)
        cannotCreate(progId, QStringLiteral("the library does not serve it"));
    return object;
}

} // namespace orvo::platform

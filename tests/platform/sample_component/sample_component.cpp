// A component library for the tests of the component services.
#include "platform/component_server.h"

#include <QObject>
#include <atomic>
#include <cstring>

namespace {

// Number of Echo objects not yet destroyed; DllCanUnloadNow reports the library busy while it is
// above zero.
std::atomic<int> g_alive{0};

class Echo : public QObject {
    Q_OBJECT
public:
    Echo() { ++g_alive; }
    ~Echo() override { --g_alive; }
    Q_INVOKABLE QString Say(const QString& text) { return QStringLiteral("echo: ") + text; }
};

} // namespace

extern "C" {

// Registers the single progId this library serves, writing it into the given registry file against
// the given library path.
Q_DECL_EXPORT long DllRegisterServer(const char* registryPath, const char* libraryPath) {
    return orvo::platform::registerComponents(registryPath, libraryPath,
                                              {QStringLiteral("Sample.Echo")});
}

Q_DECL_EXPORT long DllUnregisterServer(const char* registryPath, const char* libraryPath) {
    return orvo::platform::unregisterComponents(registryPath, libraryPath);
}

// Serves only Sample.Echo, matched without regard to case; null arguments or any other name give
// ComponentNotServed with *object left as it was. The new Echo belongs to the caller, who must
// delete it before the library can unload.
Q_DECL_EXPORT long DllGetClassObject(const char* progId, QObject** object) {
    if (!progId || !object || qstricmp(progId, "Sample.Echo") != 0)
        return orvo::platform::ComponentNotServed;
    *object = new Echo;
    return orvo::platform::ComponentOk;
}

Q_DECL_EXPORT long DllCanUnloadNow() {
    return g_alive == 0 ? orvo::platform::ComponentOk : orvo::platform::ComponentFalse;
}
}

#include "sample_component.moc"

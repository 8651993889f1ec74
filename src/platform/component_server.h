#pragma once

// The four entry points every component library exports. A library serves
// one or more program identifiers; the host finds it through the component
// registry and asks it for objects by identifier.

#include <QObject>

extern "C" {
// Adds the library's identifiers to the registry file (created when missing).
// Returns 0 on success.
typedef long (*DllRegisterServerFn)(const char* registryPath, const char* libraryPath);
// Removes the library's identifiers from the registry file. Returns 0.
typedef long (*DllUnregisterServerFn)(const char* registryPath, const char* libraryPath);
// Creates a new object for a program identifier; the caller owns it.
// Returns 0 and sets *object, or non-zero for an identifier it does not serve.
typedef long (*DllGetClassObjectFn)(const char* progId, QObject** object);
// 0 when no object of the library is alive, 1 otherwise.
typedef long (*DllCanUnloadNowFn)();
}

namespace orvo::platform {

inline constexpr long ComponentOk = 0;
inline constexpr long ComponentFalse = 1;
inline constexpr long ComponentNotServed = -2147221231; // the class is not available

// Shared bodies of the entry points, so each library only names its classes.
long registerComponents(const char* registryPath, const char* libraryPath,
                        const QStringList& progIds);
long unregisterComponents(const char* registryPath, const char* libraryPath);

} // namespace orvo::platform

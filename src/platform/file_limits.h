#pragma once

#include <QtGlobal>

namespace orvo::platform {

// The largest file of each kind the program reads. Each lies far above any
// real file of its kind and far below what would strain memory; a larger file
// is refused before it is read. docs/file-limits.md lists them for users.
namespace filelimit {
inline constexpr qint64 KiB = 1024;
inline constexpr qint64 MiB = 1024 * KiB;

inline constexpr qint64 DefinitionFile = 4 * MiB; // 32768 lines of a definition file
inline constexpr qint64 PluginList = 1 * MiB;
inline constexpr qint64 SetFile = 2 * MiB;
inline constexpr qint64 LinkSettings = 64 * KiB;   // pontis.ini
inline constexpr qint64 UpdateSettings = 64 * KiB; // update.ini
inline constexpr qint64 MeterProfile = 1 * MiB;    // the simulated meter's profile
inline constexpr qint64 ComponentRegistry = 1 * MiB;
inline constexpr qint64 Registry = 1 * MiB;       // registry.ini
inline constexpr qint64 MeterList = 64 * KiB;     // config/Meters.lst
inline constexpr qint64 InstallMarker = 64 * KiB; // installed.ini
} // namespace filelimit

} // namespace orvo::platform

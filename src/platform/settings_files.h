#pragma once

#include <QString>
#include <QStringList>

namespace orvo::platform {

// Where the settings a user or an administrator may change are found
// (pontis.ini, update.ini, the local component registry). Once installed, the
// program folder belongs to the package manager and is replaced at every
// upgrade, so the installation's own copies live in a settings folder of
// their own (/etc/orvo), named by the "installed.ini" the install step writes
// into the program folder. A build folder has no such file and keeps its
// copies in the program folder.
//
// A file is looked up, the user's own first, in:
//   the user's settings folder (~/.config/orvo),
//   the data folder's ORVO folder (where earlier releases looked),
//   the installation's settings folder (see above).
QStringList settingsFileCandidates(const QString& name, const QString& programFolder);
// The first candidate that exists; empty when none does.
QString findSettingsFile(const QString& name, const QString& programFolder);

// /etc/orvo once installed (as installed.ini names it, relative to the
// program folder), the program folder in a build folder.
QString installationSettingsFolder(const QString& programFolder);
// The user's settings folder; tests point it elsewhere (with the data folder,
// or on its own).
QString userSettingsFolder();
void setUserSettingsFolderOverride(const QString& folder);

// The file the install step writes into the program folder.
inline QString installMarkerFileName() {
    return QStringLiteral("installed.ini");
}

} // namespace orvo::platform

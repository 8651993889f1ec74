#pragma once

#include <QString>

namespace orvo::platform {

// The common application data folder (the folder that holds "ORVO").
// Tests point it elsewhere with setDataFolderOverride.
QString dataFolder();
void setDataFolderOverride(const QString& folder);
bool dataFolderOverridden();

// The program's own folder (where the executable lives); tests point it at a
// program folder of their own with setProgramFolderOverride.
QString programFolder();
void setProgramFolderOverride(const QString& folder);

// Joins program-relative names written with "\" or "/" ("\config\Meters.lst",
// ".\Config\plugins.xml") onto a base folder. When the exact path does not
// exist, each component is matched without regard to case, so that names
// differing only in case from the files on disk still resolve.
QString resolvePath(const QString& base, const QString& relative);

} // namespace orvo::platform

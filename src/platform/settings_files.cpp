#include "platform/settings_files.h"

#include "platform/bounded_file.h"
#include "platform/file_limits.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvo::platform {

namespace {

QString g_userOverride;

// The "settings" folder installed.ini names, relative to the program folder;
// a marker that names none (or cannot be read) still means an installed
// program, whose settings are the system's.
QString markedSettingsFolder(const QString& marker, const QString& programFolder) {
    const BoundedFile file = readBoundedFile(marker, filelimit::InstallMarker);
    IniFile ini;
    QString error;
    if (file.ok() && ini.parse(file.bytes, marker, &error))
        for (const IniFile::Setting& s : ini.settings())
            if (s.name.compare(QLatin1String("settings"), Qt::CaseInsensitive) == 0)
                return QDir::cleanPath(QDir(programFolder).absoluteFilePath(s.value));
    return QStringLiteral("/etc/orvo");
}

} // namespace

QString userSettingsFolder() {
    if (!g_userOverride.isEmpty())
        return g_userOverride;
    // A run whose data folder was pointed elsewhere (a test's) reads no
    // person's settings either.
    if (dataFolderOverridden())
        return dataFolder() + QStringLiteral("/settings");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/orvo");
}

void setUserSettingsFolderOverride(const QString& folder) {
    g_userOverride = folder;
}

QString installationSettingsFolder(const QString& programFolder) {
    const QString marker = QDir(programFolder).filePath(installMarkerFileName());
    if (!QFileInfo::exists(marker))
        return programFolder;
    return markedSettingsFolder(marker, programFolder);
}

QStringList settingsFileCandidates(const QString& name, const QString& programFolder) {
    return {
        QDir(userSettingsFolder()).filePath(name),
        dataFolder() + QStringLiteral("/ORVO/") + name,
        resolvePath(installationSettingsFolder(programFolder), name),
    };
}

QString findSettingsFile(const QString& name, const QString& programFolder) {
    for (const QString& path : settingsFileCandidates(name, programFolder))
        if (QFileInfo::exists(path))
            return path;
    return {};
}

} // namespace orvo::platform

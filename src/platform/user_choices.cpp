/*
 * Reads and writes the user's remembered choices through QSettings on one INI file in the data
 * folder. Each call opens its own QSettings object, so nothing is cached between calls, and a
 * setter's value is written when its object goes out of scope.
 */
#include "platform/user_choices.h"

#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace orvo::platform {

namespace {

// A group prefix: each kind gets its own key, for example kind "csv" is stored under
// "Folders/csv".
const QString FolderKey = QStringLiteral("Folders/");
const QString MeterTypeKey = QStringLiteral("Connect/MeterType");

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

QString UserChoices::filePath() {
    return dataFolder() + QStringLiteral("/ORVO/choices.ini");
}

QString UserChoices::folderFor(const QString& kind) {
    const QSettings settings(filePath(), QSettings::IniFormat);
    const QString folder = settings.value(FolderKey + kind).toString();
    // A remembered folder that has since been removed, or one never stored, falls back to the
    // documents folder, so a dialog never opens in a missing place.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : documentsFolder();
}

void UserChoices::rememberFile(const QString& kind, const QString& path) {
    QSettings settings(filePath(), QSettings::IniFormat);
    // Only the folder is stored, never the file name; a relative path is resolved against the
    // current folder.
    settings.setValue(FolderKey + kind, QFileInfo(path).absolutePath());
}

QString UserChoices::meterType() {
    return QSettings(filePath(), QSettings::IniFormat).value(MeterTypeKey).toString();
}

void UserChoices::rememberMeterType(const QString& name) {
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setValue(MeterTypeKey, name);
}

} // namespace orvo::platform

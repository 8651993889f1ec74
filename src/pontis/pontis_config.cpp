/*
 * Finds and reads pontis.ini: load hands the first existing candidate to read, which lays the
 * file's keys over the defaults; resolve places the file's relative paths under its folder.
 */
#include "pontis/pontis_config.h"

#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace orvo {

PontisConfig PontisConfig::load(const QString& programFolder) {
    const QString candidates[] = {
        platform::dataFolder() + QStringLiteral("/ORVO/") + fileName(),
        platform::resolvePath(programFolder, fileName()),
    };
    // isFile is false for a missing path or a folder, so either moves on to the next candidate.
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile())
            return read(path);
    PontisConfig config;
    // Without a file, relative paths resolve against the program folder.
    config.folder = programFolder;
    return config;
}

PontisConfig PontisConfig::read(const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    PontisConfig c;
    c.folder = QFileInfo(path).absolutePath();
    // Each missing key keeps the default passed as fallback; trimming and lowering make " Serial "
    // read as "serial".
    c.transport =
        ini.value(QStringLiteral("transport"), c.transport).toString().trimmed().toLower();
    c.profile = ini.value(QStringLiteral("profile"), c.profile).toString().trimmed();
    c.device = ini.value(QStringLiteral("device"), c.device).toString().trimmed();
    c.baudRate = ini.value(QStringLiteral("baud"), c.baudRate).toInt();
    c.line = ini.value(QStringLiteral("line"), c.line).toString().trimmed();
    c.sysfsRoot = ini.value(QStringLiteral("sysfs"), c.sysfsRoot).toString().trimmed();
    c.deviceFolder = ini.value(QStringLiteral("devdir"), c.deviceFolder).toString().trimmed();
    return c;
}

QString PontisConfig::resolve(const QString& path) const {
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return platform::resolvePath(folder, path);
}

} // namespace orvo

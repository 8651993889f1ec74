/*
 * Reads link settings into a PontisConfig. load reads the first candidate settings file that
 * exists, or falls back to defaults with a note naming the folders searched. read bounds the
 * file's size and records its folder and path. parse applies each setting through a table of known
 * names, stopping at the first wrong one with its location in error. resolve and resolveProfile
 * anchor relative paths.
 */
#include "pontis/link/pontis_config.h"

#include "platform/bounded_file.h"
#include "platform/file_limits.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/settings_files.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace orvo {

namespace {

using Setting = platform::IniFile::Setting;
// Takes one setting's value; returns what is wrong with it, or nothing.
using Apply = std::function<QString(PontisConfig&, const QString&)>;

// A setting taken as written.
template <QString PontisConfig::*Field> QString text(PontisConfig& c, const QString& value) {
    // The field is chosen by member pointer, so text<&PontisConfig::device> stores the value
    // unchanged in device.
    c.*Field = value;
    return {};
}

QString transport(PontisConfig& c, const QString& value) {
    // Stored lower-cased before the check, so "Serial" is accepted as "serial".
    c.transport = value.toLower();
    if (c.transport == QLatin1String("simulator") || c.transport == QLatin1String("serial"))
        return {};
    return QStringLiteral("unknown transport \"%1\" (simulator or serial)").arg(value.left(40));
}

QString baud(PontisConfig& c, const QString& value) {
    bool ok = false;
    const int rate = value.toInt(&ok);
    // "0", "-1" and "fast" are all refused and leave baudRate as it was.
    if (!ok || rate <= 0)
        return QStringLiteral("baud \"%1\" is not a line rate").arg(value.left(40));
    c.baudRate = rate;
    return {};
}

const QList<std::pair<QString, Apply>>& knownSettings() {
    static const QList<std::pair<QString, Apply>> known{
        {QStringLiteral("transport"), transport},
        {QStringLiteral("profile"), text<&PontisConfig::profile>},
        {QStringLiteral("device"), text<&PontisConfig::device>},
        {QStringLiteral("baud"), baud},
        {QStringLiteral("line"), text<&PontisConfig::line>},
        {QStringLiteral("sysfs"), text<&PontisConfig::sysfsRoot>},
        {QStringLiteral("devdir"), text<&PontisConfig::deviceFolder>},
    };
    return known;
}

// What is wrong with one setting, or nothing.
QString applySetting(PontisConfig& c, const Setting& setting) {
    // Names match without regard to case, and an empty value is refused before any handler runs,
    // so handlers never see one.
    for (const auto& [name, apply] : knownSettings()) {
        if (setting.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (setting.value.isEmpty())
            return QStringLiteral("setting \"%1\" has no value").arg(name);
        return apply(c, setting.value);
    }
    return platform::IniFile::unknownSetting(setting.name);
}

} // namespace

PontisConfig PontisConfig::load(const QString& programFolder) {
    const QStringList candidates = platform::settingsFileCandidates(fileName(), programFolder);
    for (const QString& path : candidates) {
        // The first existing file wins even if it then fails to read; read reports that failure in
        // error instead of trying the next candidate.
        if (!QFileInfo::exists(path))
            continue;
        PontisConfig config = read(path);
        config.programFolder = programFolder;
        config.note = QStringLiteral("Link settings read from %1").arg(path);
        return config;
    }
    PontisConfig config;
    config.folder = programFolder;
    config.programFolder = programFolder;
    QStringList folders;
    for (const QString& path : candidates)
        folders << QFileInfo(path).absolutePath();
    config.note = QStringLiteral("No %1 in %2: the simulated meter is used")
                      .arg(fileName(), folders.join(QStringLiteral(", ")));
    return config;
}

PontisConfig PontisConfig::read(const QString& path) {
    const platform::BoundedFile file =
        platform::readBoundedFile(path, platform::filelimit::LinkSettings);
    // A failed read leaves default settings carrying the read's error; folder and path are still
    // set.
    PontisConfig c = file.ok() ? parse(file.bytes, path) : PontisConfig();
    if (!file.ok())
        c.error = file.error;
    c.folder = QFileInfo(path).absolutePath();
    c.path = path;
    return c;
}

PontisConfig PontisConfig::parse(const QByteArray& bytes, const QString& origin) {
    PontisConfig c;
    platform::IniFile ini;
    if (!ini.parse(bytes, origin, &c.error))
        return c;
    bool transportNamed = false;
    for (const Setting& setting : ini.settings()) {
        const QString wrong = applySetting(c, setting);
        if (!wrong.isEmpty()) {
            c.error = ini.where(setting, wrong);
            return c;
        }
        // Only reached for a setting that was taken.
        transportNamed |=
            setting.name.compare(QLatin1String("transport"), Qt::CaseInsensitive) == 0;
    }
    // An empty or all-comment file says nothing a person meant.
    if (!transportNamed)
        c.error = QStringLiteral("%1: no \"transport\" setting (simulator or serial)").arg(origin);
    return c;
}

QString PontisConfig::resolve(const QString& path) const {
    // Empty and absolute paths are returned unchanged; others are taken against the settings
    // file's folder.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return platform::resolvePath(folder, path);
}

QString PontisConfig::resolveProfile() const {
    const QString beside = resolve(profile);
    // A relative profile missing beside the settings file is looked for in the program folder
    // instead: "m/a.xml" not found in the settings folder becomes programFolder/m/a.xml.
    if (programFolder.isEmpty() || QDir::isAbsolutePath(profile) || QFileInfo::exists(beside))
        return beside;
    return platform::resolvePath(programFolder, profile);
}

} // namespace orvo

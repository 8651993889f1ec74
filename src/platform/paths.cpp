/*
 * Supplies the program's data and program folders, each replaceable by a global override, and
 * joins relative names onto a base folder. resolvePath normalises separators and lets
 * matchComponent pick, one component at a time, an existing entry whose name differs only in case.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvo::platform {

namespace {
QString g_dataOverride;
QString g_programOverride;

// An exact match is tried first, and among several case variants the first one listed wins. A name
// with no match is kept as written, so later components still join.
QString matchComponent(const QString& folder, const QString& name) {
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return name;
}
} // namespace

QString dataFolder() {
    if (!g_dataOverride.isEmpty())
        return g_dataOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

void setDataFolderOverride(const QString& folder) {
    g_dataOverride = folder;
}

bool dataFolderOverridden() {
    return !g_dataOverride.isEmpty();
}

QString programFolder() {
    if (!g_programOverride.isEmpty())
        return g_programOverride;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setProgramFolderOverride(const QString& folder) {
    g_programOverride = folder;
}

QString resolvePath(const QString& base, const QString& relative) {
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = base;
    // Trailing slashes are dropped, but a lone "/" stays, so a root base still works.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    for (const QString& part : parts) {
        if (part == QLatin1String("."))
            continue;
        path += QLatin1Char('/') + matchComponent(path, part);
    }
    return path;
}

} // namespace orvo::platform

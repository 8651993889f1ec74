/*
 * Reads, edits and writes the component registry file. load fills a map keyed by lower-cased
 * identifier from "identifier=library" lines; add and removeLibrary change only that map, and save
 * writes the whole map back, so callers load, edit and then save. library resolves a stored
 * relative path against the registry's own folder.
 */
#include "platform/component_registry.h"

#include "platform/bounded_file.h"
#include "platform/file_limits.h"
#include "platform/paths.h"
#include "platform/settings_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvo::platform {

namespace {

// Example: "Tessel.clsValue" passes; "a b" fails on the space, and an empty or 256-character name
// fails on length.
bool validProgId(const QString& id) {
    if (id.isEmpty() || id.size() > 255)
        return false;
    for (const QChar c : id)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_')))
            return false;
    return true;
}

} // namespace

QString ComponentRegistry::defaultPath() {
    return resolvePath(installationSettingsFolder(programFolder()), defaultFileName());
}

QStringList ComponentRegistry::searchPaths() {
    // The shipped registry is added only when it is a different path, so a folder that serves as
    // both is searched once.
    QStringList paths{defaultPath()};
    const QString shipped = resolvePath(programFolder(), defaultFileName());
    if (!paths.contains(shipped))
        paths << shipped;
    return paths;
}

ComponentRegistry::ComponentRegistry(QString path) : m_path(std::move(path)) {}

bool ComponentRegistry::load() {
    // Cleared first, so a failed load leaves an empty map and never a mix of old and new entries.
    m_entries.clear();
    const BoundedFile file = readBoundedFile(m_path, filelimit::ComponentRegistry);
    m_error = file.error;
    // A missing file is an empty registry, not an error.
    if (file.status == BoundedFile::Missing) {
        m_error.clear();
        return true;
    }
    if (!file.ok())
        return false;
    // trimmed drops the '\r' of CRLF lines; blank lines have no '=' and lines starting with '='
    // have eq = 0, so both are skipped.
    for (const QByteArray& raw : file.bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        // Only the first '=' splits: "A.B=x=y" gives identifier "A.B" and library "x=y".
        const QString id = line.left(eq).trimmed();
        const QString lib = line.mid(eq + 1).trimmed();
        // A NUL cannot stand in a file name; such a line names no library.
        if (validProgId(id) && !lib.isEmpty() && !lib.contains(QChar::Null))
            m_entries.insert(id.toLower(), lib);
    }
    return true;
}

bool ComponentRegistry::save() const {
    // QSaveFile writes to a temporary file and replaces the registry only on commit, so a failed
    // write leaves the old file intact.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("# program identifier = component library\n");
    // Entries come out sorted by lower-cased identifier; comment lines and skipped lines of the
    // read file are not written again.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        file.write((it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

QString ComponentRegistry::library(const QString& progId) const {
    const QString lib = m_entries.value(progId.toLower());
    if (lib.isEmpty() || QDir::isAbsolutePath(lib))
        return lib;
    // Example: registry /opt/orvo/components.reg with "plugins/a.so" gives /opt/orvo/plugins/a.so.
    return QFileInfo(m_path).absoluteDir().filePath(lib);
}

void ComponentRegistry::add(const QString& progId, const QString& libraryPath) {
    // An invalid identifier is dropped without any report.
    if (!validProgId(progId))
        return;
    // Libraries beside the registry are named relative to it, so that the
    // program folder can move.
    const QDir here = QFileInfo(m_path).absoluteDir();
    const QString rel = here.relativeFilePath(QFileInfo(libraryPath).absoluteFilePath());
    // Example from /opt/orvo: /opt/orvo/plugins/a.so is stored as "plugins/a.so", while
    // /usr/lib/a.so gives "../../usr/lib/a.so", which starts with "..", so the path is stored as
    // given.
    m_entries.insert(progId.toLower(), rel.startsWith(QLatin1String("..")) ? libraryPath : rel);
}

int ComponentRegistry::removeLibrary(const QString& libraryPath) {
    const QString target = QFileInfo(libraryPath).absoluteFilePath();
    int removed = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Comparing resolved absolute paths matches entries stored relative or absolute; erase
        // returns the next iterator.
        if (QFileInfo(library(it.key())).absoluteFilePath() == target) {
            it = m_entries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

} // namespace orvo::platform

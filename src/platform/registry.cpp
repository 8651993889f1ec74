/*
 * Keeps the registry file as a map from lower-cased key to the key as written and its value. load
 * fills the map from a size-bounded read, read and write touch only the map, and save writes the
 * whole map back in one commit, so a write reaches disk only through save.
 */
#include "platform/registry.h"

#include "platform/bounded_file.h"
#include "platform/file_limits.h"
#include "platform/paths.h"

#include <QFile>
#include <QSaveFile>

namespace orvo::platform {

Registry::Registry(QString path)
    : m_path(path.isEmpty() ? resolvePath(programFolder(), defaultFileName()) : std::move(path)) {}

bool Registry::load() {
    // Cleared first, so a failed load leaves an empty map rather than the previous one.
    m_values.clear();
    const BoundedFile file = readBoundedFile(m_path, filelimit::Registry);
    if (!file.ok())
        return false;
    for (const QByteArray& raw : file.bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Comments, lines without '=' and lines starting with '=' (no key) are skipped; for
        // example "Version = 2" gives key "Version" and value "2".
        if (line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // A later line with the same key in another case replaces the earlier entry, its spelling
        // included.
        m_values.insert(key.toLower(), {key, line.mid(eq + 1).trimmed()});
    }
    return true;
}

bool Registry::save() const {
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Lines are written in lower-key order; comments and skipped lines from the file that was read
    // are not kept.
    for (const auto& [key, value] : m_values)
        file.write((key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8());
    // commit replaces the file only when every write succeeded, so a failed save leaves the old
    // file whole.
    return file.commit();
}

std::optional<QString> Registry::read(const QString& key) const {
    const auto it = m_values.find(key.toLower());
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

void Registry::write(const QString& key, const QString& value) {
    m_values.insert(key.toLower(), {key, value});
}

} // namespace orvo::platform

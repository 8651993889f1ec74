#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace orvo::platform {

// The component registry: a text file in the program folder that maps program
// identifiers ("Tessel.clsValue") to the shared libraries that serve them,
// one "identifier=library" per line. A relative library path is relative to
// the registry's folder. Unreadable lines are skipped, never trusted.
class ComponentRegistry {
public:
    static QString defaultFileName() { return QStringLiteral("components.reg"); }
    // The registry of local additions, which orvo-regsvr writes unless told
    // otherwise: in the installation's settings folder (/etc/orvo), since the
    // program folder belongs to the package manager once installed; in a
    // build folder, the program folder's own.
    static QString defaultPath();
    // The registries an identifier is looked up in, in order: the local one,
    // then the program folder's (the plug-ins that ship with the program).
    static QStringList searchPaths();

    explicit ComponentRegistry(QString path);

    // Reads the file; a missing file is an empty registry. On failure
    // error() names the file and says why.
    bool load();
    const QString& error() const { return m_error; }
    // Writes the file atomically.
    bool save() const;

    QString library(const QString& progId) const; // absolute path, or empty
    void add(const QString& progId, const QString& libraryPath);
    int removeLibrary(const QString& libraryPath);
    const QMap<QString, QString>& entries() const { return m_entries; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    QString m_error;
    QMap<QString, QString> m_entries; // identifier -> library as written
};

} // namespace orvo::platform

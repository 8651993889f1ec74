#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace orvo::platform {

// Machine-wide settings that an installer writes ("HKLM\Software\...\version").
// They live in a small key/value file "registry.ini" in the program folder,
// one "KEY=VALUE" per line; keys compare without regard to case.
class Registry {
public:
    static QString defaultFileName() { return QStringLiteral("registry.ini"); }
    explicit Registry(QString path = QString()); // empty: the program folder's

    bool load();
    bool save() const;
    std::optional<QString> read(const QString& key) const;
    void write(const QString& key, const QString& value);
    const QString& path() const { return m_path; }

private:
    QString m_path;
    QMap<QString, std::pair<QString, QString>> m_values; // lower key -> (key, value)
};

} // namespace orvo::platform

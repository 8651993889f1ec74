#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace orvo::platform {

// A small, strict reader of "name = value" settings files. Unlike QSettings
// it keeps each setting's line, so a caller can tell the user exactly which
// line of which file it refuses, and it refuses what it cannot read instead
// of skipping it.
class IniFile {
public:
    struct Setting {
        QString name; // as written
        QString value;
        int line = 0; // counted from 1
    };

    // Blank lines, comment lines (';' or '#') and a "[General]" header are
    // allowed; every other line is "name = value", each name at most once
    // (names compare without regard to case). On failure *error reads
    // "<origin> line N: ..." and false is returned.
    bool parse(const QByteArray& text, const QString& origin, QString* error);

    const QList<Setting>& settings() const { return m_settings; }
    // "<origin> line N: <what>"
    QString where(const Setting& setting, const QString& what) const;
    // The <what> for a setting the reader does not know.
    static QString unknownSetting(const QString& name);

private:
    QString at(int line, const QString& what) const;
    bool parseLine(const QString& line, int number, QString* error);

    QString m_origin;
    QList<Setting> m_settings;
    QHash<QString, int> m_lineOf; // lower-case name -> its line
};

} // namespace orvo::platform

#pragma once

#include "platform/file_limits.h"
#include "pontis/set_file/set_file_parser.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace orvo {

// Converts and reads set files. ConvertSetFile seals a set file just written
// with an integrity line, keeping the text it had as path + ".bak";
// ReadSetFile loads one for GetSection and GetSetting. The format is in
// docs/set-files.md.
class PontisSetFile : public QObject {
    Q_OBJECT

public:
    static constexpr int FileNotFound = 53;
    static constexpr int FileAccessError = 75;
    // Four times a full 64 KiB set file: room for blank lines and settings.
    static constexpr qint64 MaxFileBytes = platform::filelimit::SetFile;

    explicit PontisSetFile(QObject* parent = nullptr);

    // Verifies the file, then replaces it by its text plus an integrity line;
    // the text it had stays in path + ".bak". Raises orvo::Error on failure.
    Q_INVOKABLE void ConvertSetFile(const QString& path);
    // Raises orvo::Error (naming the line) when the file is not a set file.
    Q_INVOKABLE void ReadSetFile(const QString& path);
    // The section's bytes (11 data, 12 mask) as a QByteArray whose positions
    // are EEPROM addresses; an invalid QVariant when the file has no such
    // section.
    Q_INVOKABLE QVariant GetSection(qint32 number) const;
    // A setting before the file's first section; raises when absent.
    Q_INVOKABLE QString GetSetting(const QString& name) const;

    // Not part of the contract.
    std::optional<QByteArray> section(int number) const;
    // Loads text held in memory, as ReadSetFile does with a file's bytes.
    void readText(const QByteArray& text);
    bool sealed() const { return m_content.sealed; }
    // The settings before the first section, names upper-cased.
    const QMap<QString, QString>& settings() const { return m_content.settings; }

    // The file's bytes, refusing folders and files too large to be set files.
    static QByteArray readFile(const QString& path);

private:
    SetFileContent m_content;
};

} // namespace orvo

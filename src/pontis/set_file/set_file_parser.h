#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace orvo {

// What a set file holds once read: the settings before its first section and
// its data and mask sections, each a byte list whose positions are EEPROM
// addresses.
struct SetFileContent {
    QMap<QString, QString> settings; // names upper-cased
    std::optional<QByteArray> data;
    std::optional<QByteArray> mask;
    // Bytes before the integrity line, or the whole text when it has none.
    qsizetype bodyLength = 0;
    bool sealed = false;
};

// Reads set-file text strictly: anything that is not a set file as described
// in docs/set-files.md raises orvo::Error naming the line and what is wrong.
class SetFileParser {
public:
    static constexpr int FormatError = 321;
    static constexpr int DataSection = 11;
    static constexpr int MaskSection = 12;
    // Addresses reach the meter as two bytes: no set file covers more.
    static constexpr qint32 MaxSize = 0x10000;
    static constexpr int MaxLineLength = 256;

    static SetFileContent parse(const QByteArray& text);

    // The line that seals a body: a hash of every byte before it.
    static QByteArray integrityLine(QByteArrayView body);

    static const char* magicLine() { return "---SETFILEX4703---"; }
};

} // namespace orvo

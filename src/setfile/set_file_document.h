#pragma once

#include "comm/meter_type_id.h"

#include "setfile/set_file_text.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvo {

// A set file opened to be read and changed by value, without a meter: its
// EEPROM image and mask, its settings, and whether it was changed since it
// was read or last written. A change sets the bytes and marks them; writing
// goes through writeSetFile, so a file appears complete with its integrity
// line or not at all. Qt Core only: orvo-cli and the window share it.
class SetFileDocument {
public:
    // The EEPROM bytes 12 to 15 that name the meter type a file is for.
    static constexpr qint32 TypeIdAddress = 12;
    static constexpr qint32 TypeIdSize = 4;

    SetFileDocument() = default;

    // Reads a set file through PontisSetFile: a file that is missing, too
    // large, malformed, tampered with or without sections raises orvo::Error
    // whose description names the file.
    static SetFileDocument open(const QString& path);

    const QString& path() const { return m_path; }
    // Whether path names this document's file (through links, or relative).
    bool isAt(const QString& path) const;
    const SetFileImage& image() const { return m_image; }
    const SetFileSettings& settings() const { return m_settings; }
    qint32 size() const { return qint32(m_image.data.size()); }
    bool modified() const { return m_modified; }

    // Whether every byte of the range lies in the image and is marked.
    bool holds(qint32 address, qint32 length) const;
    // Whether the range lies in the image, marked or not.
    bool inImage(qint32 address, qint32 length) const;
    // The data bytes of a range inside the image (marked or not).
    QByteArray bytes(qint32 address, qint32 length) const;
    // The type identification (EEPROM 12 to 15) the file carries, marked or
    // not as the upload's type check reads it; empty when the image is shorter.
    QByteArray typeIdentification() const;

    // The meter type the type identification names: type number (bytes 12
    // to 14) and memory map (byte 15); nothing when the image is shorter.
    std::optional<MeterTypeId> meterType() const;
    // Why the program folder cannot describe the file, naming the file and
    // the definition file it lacks; empty when it can. Only the type's own
    // Type and MemMap files describe a file: the standard files stand in for
    // a meter that is connected, not for a file whose bytes would then be
    // read as another meter's.
    QString undescribed(const QString& programFolder) const;

    // Sets bytes inside the image and marks them; false, and nothing
    // changed, when they do not all lie inside it.
    bool change(qint32 address, const QByteArray& bytes);

    // Writes the image to path (the file's own, or another that it then
    // becomes); false with *why when nothing was written.
    bool save(const QString& path, QString* why);

private:
    QString m_path;
    SetFileImage m_image;
    SetFileSettings m_settings;
    bool m_modified = false;
};

} // namespace orvo

/*
 * Holds an opened set file in memory as its EEPROM image (data and mask) plus its settings, so it
 * can be shown and edited without a meter. open reads the file and refuses one lacking either
 * section. holds and bytes answer from the image only where the range lies inside both arrays, and
 * change writes and marks bytes, setting the modified flag only when something changes. save
 * writes the image and settings out, then adopts the new path and clears the modified flag.
 */
#include "setfile/set_file_document.h"

#include "platform/error.h"
#include "platform/paths.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file_writer.h"

#include <QFileInfo>

namespace orvo {

namespace {

// A mask byte of 0xFF marks the data byte at the same offset as held in the file.
constexpr char Marked = '\xFF';

// The reader names the file in most of its errors; where it does not, a
// person who picked the file from a dialog still learns which one.
[[noreturn]] void refuse(const Error& e, const QString& path) {
    // The same error is rethrown when it already names the path; otherwise only the description
    // gains the path, and the number and source are kept.
    if (e.description().contains(path))
        throw e;
    throw Error(e.number(), e.source(), path + QStringLiteral(": ") + e.description());
}

} // namespace

SetFileDocument SetFileDocument::open(const QString& path) {
    PontisSetFile file;
    try {
        file.ReadSetFile(path);
    } catch (const Error& e) {
        refuse(e, path);
    }
    const std::optional<QByteArray> data = file.section(SetFileParser::DataSection);
    const std::optional<QByteArray> mask = file.section(SetFileParser::MaskSection);
    if (!data || !mask)
        throw Error(SetFileParser::FormatError, QStringLiteral("PontisSetFile"),
                    path + QStringLiteral(": the set file holds no EEPROM image"));
    SetFileDocument document;
    document.m_path = path;
    document.m_image = {*data, *mask};
    document.m_settings = file.settings();
    return document;
}

bool SetFileDocument::isAt(const QString& path) const {
    const QFileInfo mine(m_path), other(path);
    // canonicalFilePath needs files that exist; it makes links and differently spelled paths to
    // one file compare equal. Otherwise absolute paths are compared as text.
    if (mine.exists() && other.exists())
        return mine.canonicalFilePath() == other.canonicalFilePath();
    return mine.absoluteFilePath() == other.absoluteFilePath();
}

bool SetFileDocument::inImage(qint32 address, qint32 length) const {
    // Both arrays are checked, as their lengths may differ, and qint64 keeps address plus length
    // from overflowing. A zero length at the very end passes.
    return address >= 0 && length >= 0 && qint64(address) + length <= m_image.data.size() &&
           qint64(address) + length <= m_image.mask.size();
}

bool SetFileDocument::holds(qint32 address, qint32 length) const {
    if (!inImage(address, length))
        return false;
    for (qint32 at = address; at < address + length; ++at)
        if (m_image.mask[at] != Marked)
            return false;
    return true;
}

QByteArray SetFileDocument::bytes(qint32 address, qint32 length) const {
    return inImage(address, length) ? m_image.data.mid(address, length) : QByteArray();
}

QByteArray SetFileDocument::typeIdentification() const {
    return bytes(TypeIdAddress, TypeIdSize);
}

std::optional<MeterTypeId> SetFileDocument::meterType() const {
    return MeterTypeId::fromBytes(typeIdentification());
}

QString SetFileDocument::undescribed(const QString& programFolder) const {
    // Returns empty when both definition files exist; otherwise it names the first missing one,
    // checking Type before MemMap.
    const std::optional<MeterTypeId> type = meterType();
    if (!type)
        return m_path + QStringLiteral(" holds no type identification");
    for (const QString& name : {QStringLiteral("Type%1.def").arg(type->typeNumber),
                                QStringLiteral("MemMap%1.def").arg(type->memMapNumber)})
        if (!QFileInfo::exists(
                platform::resolvePath(programFolder, QStringLiteral("\\Definitions\\") + name)))
            return QStringLiteral("%1 is for meter type %2, memory map %3, which the program has "
                                  "no description for (no Definitions/%4)")
                .arg(m_path)
                .arg(type->typeNumber)
                .arg(type->memMapNumber)
                .arg(name);
    return {};
}

bool SetFileDocument::change(qint32 address, const QByteArray& bytes) {
    if (!inImage(address, qint32(bytes.size())))
        return false;
    // Rewriting bytes that are already there and marked changes nothing, so m_modified stays as it
    // was. Equal bytes that are unmarked still get marked and count as a change.
    if (this->bytes(address, qint32(bytes.size())) == bytes && holds(address, qint32(bytes.size())))
        return true;
    m_image.data.replace(address, bytes.size(), bytes);
    m_image.mask.replace(address, bytes.size(), QByteArray(bytes.size(), Marked));
    m_modified = true;
    return true;
}

bool SetFileDocument::save(const QString& path, QString* why) {
    QByteArray text;
    try {
        // If formatting or writing fails, the path and the modified flag stay unchanged.
        text = setFileText(m_image, m_settings);
    } catch (const Error& e) {
        *why = e.description();
        return false;
    }
    if (!writeSetFile(path, text, why))
        return false;
    m_path = path;
    m_modified = false;
    return true;
}

} // namespace orvo

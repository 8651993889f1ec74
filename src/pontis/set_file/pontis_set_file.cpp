/*
 * Reads, validates and seals set files on disk, and keeps the parsed content for queries. Each
 * entry point reads bytes through readFile, which bounds their size, and passes them to
 * SetFileParser::parse, so nothing is stored or written unless the whole text parses.
 * ConvertSetFile rebuilds the text with a fresh integrity line. ReadSetFile and readText replace
 * m_content, which the getters read.
 */
#include "pontis/set_file/pontis_set_file.h"

#include "platform/bounded_file.h"
#include "platform/error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvo {

namespace {

const QString Source = QStringLiteral("PontisSetFile");

[[noreturn]] void fail(int number, const QString& description) {
    throw Error(number, Source, description);
}

// Temporary file, flush and rename: the file holds either its old or its
// new text, never a part.
void writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(PontisSetFile::FileAccessError,
             QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()));
}

// The body is everything before an old integrity line, or the whole text when there is none. The
// new line hashes the body including its final CR LF, the same bytes the parser hashes when it
// checks a seal, so the result reads back as sealed.
QByteArray sealedText(const QByteArray& original, const SetFileContent& content) {
    QByteArray body = original.first(content.bodyLength);
    if (!body.endsWith("\r\n"))
        body += "\r\n"; // a last line without its line end
    return body + SetFileParser::integrityLine(body) + "\r\n";
}

} // namespace

PontisSetFile::PontisSetFile(QObject* parent) : QObject(parent) {}

QByteArray PontisSetFile::readFile(const QString& path) {
    if (QFileInfo(path).isDir())
        fail(FileAccessError, QStringLiteral("%1 is a folder, not a set file").arg(path));
    platform::BoundedFile file = platform::readBoundedFile(path, MaxFileBytes);
    switch (file.status) {
    case platform::BoundedFile::Read:
        return std::move(file.bytes);
    case platform::BoundedFile::Missing:
        fail(FileNotFound, QStringLiteral("Set file not found: %1").arg(path));
    case platform::BoundedFile::TooLarge:
        // Too large counts as a format error, since no set file is that big.
        fail(SetFileParser::FormatError, file.error + QStringLiteral(": not a set file"));
    default:
        fail(FileAccessError, file.error);
    }
}

void PontisSetFile::ConvertSetFile(const QString& path) {
    // Parsed before any write, so a text that is not a set file is left as it was and gets no
    // backup.
    const QByteArray original = readFile(path);
    const QByteArray sealed = sealedText(original, SetFileParser::parse(original));
    // The backup is written first, so if replacing the file fails, the old text is still in path +
    // ".bak".
    writeAtomically(path + QStringLiteral(".bak"), original);
    writeAtomically(path, sealed);
    if (readFile(path) != sealed)
        fail(FileAccessError, QStringLiteral("%1 does not read back as written").arg(path));
}

void PontisSetFile::ReadSetFile(const QString& path) {
    // Cleared first, so a failed parse leaves empty content rather than the previous file's.
    m_content = {};
    const QByteArray text = readFile(path);
    try {
        m_content = SetFileParser::parse(text);
    } catch (const Error& e) {
        // Which file, for a person who picked it from a dialog.
        throw Error(e.number(), e.source(), path + QStringLiteral(": ") + e.description());
    }
}

void PontisSetFile::readText(const QByteArray& text) {
    m_content = {};
    m_content = SetFileParser::parse(text);
}

std::optional<QByteArray> PontisSetFile::section(int number) const {
    if (number == SetFileParser::DataSection)
        return m_content.data;
    if (number == SetFileParser::MaskSection)
        return m_content.mask;
    return std::nullopt;
}

QVariant PontisSetFile::GetSection(qint32 number) const {
    const std::optional<QByteArray> bytes = section(number);
    return bytes ? QVariant(*bytes) : QVariant();
}

QString PontisSetFile::GetSetting(const QString& name) const {
    // Keys were stored upper-cased, so the case of name does not matter.
    const auto it = m_content.settings.constFind(name.toUpper());
    if (it == m_content.settings.constEnd())
        fail(errnum::InvalidArgument, QStringLiteral("The set file has no setting %1").arg(name));
    return *it;
}

} // namespace orvo

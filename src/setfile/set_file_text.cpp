/*
 * Turns a set file image and its settings into the text of a set file. The output is a first line
 * from SetFileParser, the settings as NAME = value lines, then the data section $11 and the mask
 * section $12, each a header followed by rows of 16 hex bytes. setFileText checks the image before
 * anything is built and builds the whole text in one buffer. Each helper appends to that buffer,
 * so the order of calls is the order of lines in the file.
 */
#include "setfile/set_file_text.h"

#include "platform/error.h"
#include "pontis/set_file/set_file_parser.h"

namespace orvo {

namespace {

constexpr int BytesPerRow = 16;
constexpr char Digits[] = "0123456789ABCDEF";
constexpr char DataDefault = '\xFF';
constexpr char MaskDefault = '\x00';

// High nibble first: the byte 0xA7 appends 'A' then '7'.
void appendHexByte(QByteArray& text, unsigned char byte) {
    text += Digits[byte >> 4];
    text += Digits[byte & 0x0F];
}

void appendLine(QByteArray& text, const char* line = "") {
    text += line;
    text += "\r\n";
}

// "AAAA: " and 16 times "XX ": 54 characters.
void appendRow(QByteArray& text, const QByteArray& bytes, qsizetype start, char fill) {
    // The row's start address is written as four hex digits from its high and low byte: start
    // 0x130 gives "0130".
    appendHexByte(text, static_cast<unsigned char>(start >> 8));
    appendHexByte(text, static_cast<unsigned char>(start & 0xFF));
    text += ": ";
    for (qsizetype i = start; i < start + BytesPerRow; ++i) {
        // Only the last row can reach past the image, and those positions carry the fill. A
        // 20-byte image's second row holds bytes 16 to 19 followed by 12 fill bytes.
        appendHexByte(text, static_cast<unsigned char>(i < bytes.size() ? bytes[i] : fill));
        text += ' ';
    }
    text += "\r\n";
}

void appendSection(QByteArray& text, const char* name, const QByteArray& bytes, char fill,
                   const char* defaultLine) {
    appendLine(text, name);
    appendLine(text);
    appendLine(text, "START = 00");
    // SIZE is the byte count in uppercase hex without leading zeros: 300 bytes give "SIZE = 12C".
    text += "SIZE = " + QByteArray::number(bytes.size(), 16).toUpper() + "\r\n";
    appendLine(text, defaultLine);
    appendLine(text);
    for (qsizetype start = 0; start < bytes.size(); start += BytesPerRow)
        appendRow(text, bytes, start, fill);
}

// Names and values as the reader gave them; one the reader would not take
// back (a value with a line end) is refused rather than written.
void appendSettings(QByteArray& text, const SetFileSettings& settings) {
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const QByteArray line = it.key().toLatin1() + " = " + it.value().toLatin1();
        // Checked before the line is appended: the throw leaves setFileText without returning any
        // text.
        if (line.contains('\r') || line.contains('\n'))
            throw Error(errnum::InvalidArgument, QStringLiteral("clsSetFile"),
                        QStringLiteral("The set file setting %1 holds a line end").arg(it.key()));
        appendLine(text, line.constData());
    }
    // The blank line after the settings appears only when there are settings, so an empty map adds
    // no line.
    if (!settings.isEmpty())
        appendLine(text);
}

} // namespace

QByteArray setFileText(const SetFileImage& image, const SetFileSettings& settings) {
    // Both conditions are checked before any text is built, so an image that fails them yields an
    // exception and no partial text.
    if (image.data.size() != image.mask.size() || image.data.size() > SetFileParser::MaxSize)
        throw Error(
            errnum::InvalidArgument, QStringLiteral("clsSetFile"),
            QStringLiteral("A set file covers data and mask of one length, at most %1 bytes")
                .arg(SetFileParser::MaxSize));
    // Rows round up: 17 bytes give 2 rows, and an empty image gives none.
    const qsizetype rows = (image.data.size() + BytesPerRow - 1) / BytesPerRow;
    QByteArray text;
    // Each row is 54 characters plus CR LF, and there are two sections, with 128 more for the
    // header lines. This is only a reserve, and the buffer still grows if the settings need more.
    text.reserve(2 * rows * 56 + 128);
    appendLine(text, SetFileParser::magicLine());
    appendLine(text);
    appendSettings(text, settings);
    // Data rows are padded with FF and mask rows with 00, so padding bytes are never marked.
    appendSection(text, "$11", image.data, DataDefault, "DEFAULT = FF");
    appendLine(text);
    appendSection(text, "$12", image.mask, MaskDefault, "DEFAULT = 00");
    appendLine(text);
    return text;
}

} // namespace orvo

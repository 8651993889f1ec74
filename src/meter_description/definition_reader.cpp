/*
 * Reads a definition file from disk into lines, in a scrambled and a plain form. Both forms go
 * through readBytes, which caps the size at MaxDefinitionFileBytes, and toLines, which caps the
 * count at MaxDefinitionLines. Every failure result is built by failed. The scrambled form also
 * unscrambles the bytes and requires a line end as the last byte before splitting.
 */
#include "meter_description/definition_reader.h"

#include "meter_description/definition_limits.h"
#include "meter_description/definition_scrambler.h"
#include "meter_description/definition_text.h"

#include "platform/bounded_file.h"

namespace orvo {

namespace {

struct Bytes {
    bool ok = false;
    bool tooLarge = false;
    QString error;
    QByteArray data;
};

// Copies the bounded read's outcome; tooLarge later makes the failure count as damaged rather than
// merely unreadable.
Bytes readBytes(const QString& path) {
    Bytes result;
    platform::BoundedFile file = platform::readBoundedFile(path, MaxDefinitionFileBytes);
    result.ok = file.ok();
    result.tooLarge = file.status == platform::BoundedFile::TooLarge;
    // A missing file is a failure without a description.
    if (file.status != platform::BoundedFile::Missing)
        result.error = file.error;
    result.data = std::move(file.bytes);
    return result;
}

DefinitionRead failed(const QString& error, bool damaged) {
    DefinitionRead read;
    read.error = error;
    read.damaged = damaged;
    return read;
}

DefinitionRead toLines(const QString& path, const QByteArray& text) {
    DefinitionRead read;
    bool truncated = false;
    // truncated is set once a break completes the MaxDefinitionLines-th line, and the file then
    // counts as damaged.
    read.lines = splitDefinitionLines(text, MaxDefinitionLines, &truncated);
    if (truncated)
        return failed(QStringLiteral("%1 has more than %2 lines").arg(path).arg(MaxDefinitionLines),
                      true);
    read.ok = true;
    return read;
}

} // namespace

DefinitionRead readScrambledDefinition(const QString& path) {
    Bytes bytes = readBytes(path);
    // A scrambled file must hold bytes: an empty one fails, and it is marked damaged only when it
    // was too large.
    if (!bytes.ok || bytes.data.isEmpty())
        return failed(bytes.error, bytes.tooLarge);
    const QByteArray text = unscrambleDefinitionBytes(std::move(bytes.data));
    // Checked after unscrambling, because only the text form shows whether the last byte is CR or
    // LF.
    if (!text.endsWith('\n') && !text.endsWith('\r'))
        return failed(path + QStringLiteral(" is cut short: its last line has no line end"), true);
    return toLines(path, text);
}

DefinitionRead readPlainDefinition(const QString& path) {
    Bytes bytes = readBytes(path);
    if (!bytes.ok)
        return failed(bytes.error, bytes.tooLarge);
    // An empty plain file is read as no lines and is not damaged; the split is skipped because it
    // would give one empty line.
    if (bytes.data.isEmpty())
        return DefinitionRead{true, {}, {}, false};
    return toLines(path, bytes.data);
}

} // namespace orvo

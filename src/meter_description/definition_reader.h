#pragma once

#include <QString>
#include <QStringList>

namespace orvo {

// One attempt to read a definition file into lines (no fallback, no message).
struct DefinitionRead {
    bool ok = false;
    // The platform's description of a failure; empty when the file was merely
    // missing or (scrambled) empty.
    QString error;
    QStringList lines;
    // More than MaxDefinitionLines lines: the rest was not read.
    bool truncated = false;
    // Larger than MaxDefinitionFileBytes: refused before it was read.
    bool tooLarge = false;
};

// A scrambled file: a missing, empty, unreadable or oversized file, or one
// that is no regular file, is a failure. Errors name the file.
DefinitionRead readScrambledDefinition(const QString& path);

// A plain text file: the same, except that an empty file reads as no lines.
DefinitionRead readPlainDefinition(const QString& path);

} // namespace orvo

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
    // The file is there but damaged: larger than MaxDefinitionFileBytes,
    // more than MaxDefinitionLines lines, or (scrambled) cut short. It is
    // this meter's own file all the same, so it is never replaced by the
    // standard one; its lines are not used.
    bool damaged = false;
};

// A scrambled file: a missing, empty, unreadable or oversized file, one that
// is no regular file, one of more than MaxDefinitionLines lines, and one cut
// short (its last byte no line end: every file the tools scramble ends with
// one) is a failure. Errors name the file.
DefinitionRead readScrambledDefinition(const QString& path);

// A plain text file: the same, except that an empty file reads as no lines
// and a last line without a line end is read (people write plain files by
// hand, and editors do not all end the last line).
DefinitionRead readPlainDefinition(const QString& path);

} // namespace orvo

#pragma once

#include <QByteArray>
#include <QStringList>

namespace orvo::test {

// The lines of a set file's text, numbered from 0, without their CR LF.
inline QStringList setFileLines(const QByteArray& text) {
    QStringList lines = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast(); // after the last line end
    return lines;
}

// Builds text from lines, each followed by CR LF.
inline QByteArray setFileText(const QStringList& lines) {
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

} // namespace orvo::test

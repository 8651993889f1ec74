#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace orvo {

// The text rules of definition files, shared by the loader, the row objects
// and the tools.

// Splits file bytes into lines. A line ends at CR LF, a lone CR or a lone LF;
// a break at the very end leaves an empty last line, and empty input is one
// empty line. Each byte becomes one character (Latin-1). At most maxLines
// lines are made; *truncated tells whether bytes were left over.
QStringList splitDefinitionLines(QByteArrayView bytes, qsizetype maxLines, bool* truncated);

// Removes spaces (not tabs) at both ends.
QString trimSpaces(const QString& text);
QStringView trimSpaces(QStringView text);

// Cuts the line at its first "#" and trims spaces at both ends.
QString stripDefinitionComment(const QString& line);

// Calls visit(field) for each field of a head or data row, in order: fields
// are separated by runs of tabs, tabs at either end give no field, fields are
// trimmed of spaces; a line of tabs only gives one empty field. visit returns
// false to stop early.
template <class Visit> void forEachDefinitionField(QStringView line, Visit&& visit) {
    qsizetype pos = 0;
    bool any = false;
    while (pos < line.size()) {
        if (line[pos] == QLatin1Char('\t')) {
            ++pos;
            continue;
        }
        qsizetype end = line.indexOf(QLatin1Char('\t'), pos);
        if (end < 0)
            end = line.size();
        any = true;
        if (!visit(trimSpaces(line.sliced(pos, end - pos))))
            return;
        pos = end;
    }
    if (!any && !line.isEmpty())
        visit(QStringView());
}

QStringList splitDefinitionFields(QStringView line);

// Number of fields of a line, counted up to limit + 1 at most.
qsizetype countDefinitionFields(QStringView line, qsizetype limit);

} // namespace orvo

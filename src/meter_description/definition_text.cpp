/*
 * Implements the line and field rules of definition files on raw bytes and strings. Only spaces
 * count as blanks, so tabs always stay separators.
 */
#include "meter_description/definition_text.h"

namespace orvo {

QStringList splitDefinitionLines(QByteArrayView bytes, qsizetype maxLines, bool* truncated) {
    QStringList lines;
    const char* data = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    if (truncated)
        *truncated = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        // Latin-1 maps each byte to one character, so no encoding is guessed.
        lines.append(QString::fromLatin1(data + start, i - start));
        // CR LF is taken as one break; a CR as the last byte ends its line on its own.
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
        // With maxLines 2 and "a\nb\nc", the limit is reached after "b" and "c" is never read.
        if (lines.size() >= maxLines) {
            // The break starts one line too many: the rest is not read.
            if (truncated)
                *truncated = true;
            return lines;
        }
    }
    // The bytes after the last break, possibly none, form the last line.
    lines.append(QString::fromLatin1(data + start, n - start));
    return lines;
}

QStringView trimSpaces(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.sliced(begin, end - begin);
}

QString trimSpaces(const QString& text) {
    const QStringView trimmed = trimSpaces(QStringView(text));
    if (trimmed.size() == text.size())
        return text; // shares the text: most lines have nothing to trim
    return trimmed.toString();
}

QString stripDefinitionComment(const QString& line) {
    // A "#" anywhere ends the line, even inside a field.
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return trimSpaces(line);
    return trimSpaces(QStringView(line).first(hash)).toString();
}

QStringList splitDefinitionFields(QStringView line) {
    QStringList fields;
    forEachDefinitionField(line, [&fields](QStringView field) {
        fields.append(field.toString());
        return true;
    });
    // An empty line still gives one empty field, although forEachDefinitionField visits nothing
    // for it.
    if (fields.isEmpty())
        fields.append(QString());
    return fields;
}

qsizetype countDefinitionFields(QStringView line, qsizetype limit) {
    // The same fields as forEachDefinitionField, without trimming them.
    qsizetype count = 0;
    bool inField = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('\t')) {
            inField = false;
        } else if (!inField) {
            inField = true;
            if (++count > limit)
                return count;
        }
    }
    // A non-empty line of tabs only counts as one field, matching forEachDefinitionField. The loop
    // returns early at limit + 1.
    return count == 0 && !line.isEmpty() ? 1 : count;
}

} // namespace orvo

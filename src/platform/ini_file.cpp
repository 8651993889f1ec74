/*
 * Reads a settings file strictly and remembers each setting's line so that messages can point at
 * it. parse resets all state, decodes the bytes and hands each trimmed line to parseLine.
 * parseLine stops at the first bad line, with an "origin line N: what" message built by at.
 * m_lineOf maps each lower-cased name to its line so that repeats can be refused, and m_settings
 * keeps the accepted settings in file order.
 */
#include "platform/ini_file.h"

#include <QStringDecoder>

namespace orvo::platform {

namespace {

// What a person sees of a word in a message: short and printable.
QString shown(const QString& word) {
    // Words are cut to 40 characters and unprintable characters become '?', so a binary line
    // cannot garble the message.
    QString text = word.left(40);
    for (QChar& c : text)
        if (!c.isPrint())
            c = QChar(u'?');
    return text;
}

} // namespace

QString IniFile::where(const Setting& setting, const QString& what) const {
    return at(setting.line, what);
}

QString IniFile::at(int line, const QString& what) const {
    return QStringLiteral("%1 line %2: %3").arg(m_origin).arg(line).arg(what);
}

QString IniFile::unknownSetting(const QString& name) {
    return QStringLiteral("unknown setting \"%1\"").arg(shown(name));
}

bool IniFile::parse(const QByteArray& text, const QString& origin, QString* error) {
    m_origin = origin;
    m_settings.clear();
    m_lineOf.clear();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(text);
    // A NUL byte decodes as valid UTF-8, so it is checked on its own.
    if (utf8.hasError() || text.contains('\0')) {
        *error = QStringLiteral("%1: not a text file").arg(origin);
        return false;
    }
    // Splitting on LF alone leaves a CR at each line end, which trimmed then removes.
    const QStringList lines = decoded.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        if (!parseLine(lines[i].trimmed(), i + 1, error))
            return false;
    return true;
}

bool IniFile::parseLine(const QString& line, int number, QString* error) {
    const auto fail = [&](const QString& what) {
        *error = at(number, what);
        return false;
    };
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
        return true;
    if (line.startsWith(QLatin1Char('[')))
        return line.compare(QLatin1String("[General]"), Qt::CaseInsensitive) == 0
                   ? true
                   : fail(QStringLiteral("unknown section \"%1\"").arg(shown(line)));
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return fail(QStringLiteral("not a setting: \"%1\"").arg(shown(line)));
    Setting setting{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), number};
    if (setting.name.isEmpty())
        return fail(QStringLiteral("a setting without a name"));
    // Only one pair of surrounding quotes is stripped, so "\"a\"" gives a; a lone quote stays as
    // written.
    if (setting.value.size() >= 2 && setting.value.startsWith(QLatin1Char('"')) &&
        setting.value.endsWith(QLatin1Char('"')))
        setting.value = setting.value.mid(1, setting.value.size() - 2);
    const auto earlier = m_lineOf.constFind(setting.name.toLower());
    if (earlier != m_lineOf.cend())
        return fail(QStringLiteral("setting \"%1\" given twice (first on line %2)")
                        .arg(shown(setting.name))
                        .arg(*earlier));
    m_lineOf.insert(setting.name.toLower(), number);
    m_settings.append(setting);
    return true;
}

} // namespace orvo::platform

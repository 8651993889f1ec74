/*
 * Turns the bytes of an unscrambled plug-in list into tagged lines and then into one block per
 * plug-in. splitLines cuts the bytes into lines, and tagLine keeps a line only when it holds a
 * tag, recording the tag's index and the leftover text. Tag indexes are positions in
 * pluginListTags and match the plugintag constants.
 */
#include "plugin_host/plugin_list.h"

#include <QDir>

namespace orvo {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// Lines end at CR LF, a lone CR or a lone LF; every byte is one character.
// The last byte always joins the last line, whatever it is.
QStringList splitLines(const QByteArray& bytes) {
    // Starts with one empty line, so empty input yields a single empty line.
    QStringList lines{QString()};
    const qsizetype last = bytes.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        const char c = bytes[i];
        if (c == CR || c == LF) {
            // CR LF counts as one break only when the LF is not the final byte: the bytes a, CR,
            // LF, b give the lines "a" and "b".
            if (c == CR && i + 1 < last && bytes[i + 1] == LF)
                ++i;
            lines.append(QString());
        } else {
            lines.back() += QChar::fromLatin1(c);
        }
    }
    if (last >= 0)
        lines.back() += QChar::fromLatin1(bytes[last]);
    return lines;
}

bool tagLine(QString line, PluginListLine* out) {
    // Everything from the first "//" on is dropped before any tag is looked for.
    const qsizetype comment = line.indexOf(QLatin1String("//"));
    if (comment >= 0)
        line.truncate(comment);
    line.remove(QLatin1Char('/')); // a closing tag reads like its opening tag
    const QStringList& tags = pluginListTags();
    // Tags are tried in table order and the first one found wins; every occurrence of it is
    // removed, so "<Name>Meter</Name>" leaves Text "Meter" with Tag 2.
    for (qsizetype tag = 0; tag < tags.size(); ++tag) {
        if (!line.contains(tags[tag]))
            continue;
        out->Text = line.remove(tags[tag]);
        out->Tag = static_cast<qint16>(tag);
        return true;
    }
    return false;
}

} // namespace

const QStringList& pluginListTags() {
    static const QStringList tags{
        QStringLiteral("<MeterPlugins>"), QStringLiteral("<Plugin>"), QStringLiteral("<Name>"),
        QStringLiteral("<File>"),         QStringLiteral("<Tab>"),    QStringLiteral("<XCoord>"),
        QStringLiteral("<YCoord>"),       QStringLiteral("<Height>"), QStringLiteral("<Width>"),
        QStringLiteral("<AddressName>"),
    };
    return tags;
}

QList<PluginListLine> pluginListLines(const QByteArray& text) {
    QList<PluginListLine> lines;
    for (const QString& line : splitLines(text)) {
        PluginListLine tagged;
        if (tagLine(line, &tagged))
            lines.append(tagged);
    }
    if (lines.isEmpty())
        lines.append(PluginListLine{});
    return lines;
}

// Emptiness is tested first so that front() and back() are never called on an empty list.
bool isPluginListCorrupt(const QList<PluginListLine>& lines) {
    return lines.isEmpty() || lines.front().Tag != plugintag::MeterPlugins ||
           lines.back().Tag != plugintag::MeterPlugins;
}

// Lines outside a <Plugin> pair land in a placeholder block that is dropped, and an unclosed last
// block is never added: [MeterPlugins, Plugin, Name, Plugin, MeterPlugins] gives one block,
// [Plugin, Name].
QList<PluginListBlock> pluginListBlocks(const QList<PluginListLine>& lines) {
    QList<PluginListBlock> blocks;
    bool inside = false;
    PluginListBlock block{PluginListLine{}};
    for (const PluginListLine& line : lines) {
        if (line.Tag != plugintag::Plugin) {
            block.append(line);
        } else if (!inside) {
            inside = true;
            block = PluginListBlock{line};
        } else {
            inside = false;
            blocks.append(block);
            block = PluginListBlock{PluginListLine{}};
        }
    }
    return blocks;
}

QString corruptPluginListMessage() {
    return QStringLiteral("The function specification file is corrupt. Please reinstall the "
                          "application or contact support.");
}

QString unreadablePluginListMessage(const QString& path, const QString& reason) {
    return QStringLiteral("The plug-in list %1 cannot be opened: %2. Reinstall the program or ask "
                          "the supplier for help.")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString GetTagValue(const PluginListBlock& block, qint16 tag) {
    for (const PluginListLine& line : block)
        if (line.Tag == tag)
            return line.Text;
    return QString();
}

} // namespace orvo

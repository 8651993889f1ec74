#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvo {

// One tagged line of a plug-in list: the rest of the line once its tag is
// removed, and the tag's index in the tag table.
struct PluginListLine {
    QString Text;
    qint16 Tag = 0;
};

using PluginListBlock = QList<PluginListLine>;

// Indexes into the tag table.
namespace plugintag {
inline constexpr qint16 MeterPlugins = 0;
inline constexpr qint16 Plugin = 1;
inline constexpr qint16 Name = 2;
inline constexpr qint16 File = 3;
inline constexpr qint16 Tab = 4;
inline constexpr qint16 XCoord = 5;
inline constexpr qint16 YCoord = 6;
inline constexpr qint16 Height = 7;
inline constexpr qint16 Width = 8;
inline constexpr qint16 AddressName = 9;
} // namespace plugintag

// The element tags of a plug-in list, in index order ("<MeterPlugins>" ...
// "<AddressName>").
const QStringList& pluginListTags();

// The tagged lines of an unscrambled plug-in list, in order. Never empty:
// without a tagged line it holds one line with empty text and tag 0.
QList<PluginListLine> pluginListLines(const QByteArray& text);

// True when the first or the last line is not the root tag.
bool isPluginListCorrupt(const QList<PluginListLine>& lines);

// The blocks that the list hands to plug-in creation, in order: the lines
// from an opening "<Plugin>" line to the next "<Plugin>" line (a closing line
// reads like an opening one).
QList<PluginListBlock> pluginListBlocks(const QList<PluginListLine>& lines);

// The messages that close the program when the list is corrupt (its first or
// last tagged line is not the root tag) or cannot be read.
QString corruptPluginListMessage();
// Readable words for a list that cannot be read (the scrambling key, which
// once stood here, reads as gibberish to a person).
QString unreadablePluginListMessage(const QString& path, const QString& reason);

// The text of the first line of the block with that tag; empty without one.
QString GetTagValue(const PluginListBlock& block, qint16 tag);

} // namespace orvo

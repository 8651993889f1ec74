// Arbitrary bytes as the stored (scrambled) plug-in list, read as the plug-in
// handler reads it: from the file, unscrambled, split into tagged lines and
// blocks, and every value of a block taken as the handler hands it to a
// plug-in (positions as 16-bit numbers).

#include "fuzz_support.h"
#include "plugin_host/int16_text.h"
#include "plugin_host/plugin_list.h"
#include "plugin_host/plugin_list_file.h"

using namespace orvo;

namespace {

void useBlock(const PluginListBlock& block) {
    if (block.isEmpty())
        fuzz::broken("an empty plug-in block");
    for (qint16 tag = 0; tag < qint16(pluginListTags().size()); ++tag) {
        const QString value = GetTagValue(block, tag);
        if (tag >= plugintag::XCoord && tag <= plugintag::Width)
            fuzz::tolerate([&] { int16FromText(value); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path =
        fuzz::writeScratchFile(QStringLiteral("plugins.xml"), fuzz::bytesOf(data, size));
    const PluginListRead read = readPluginListFiles(QString(), path);
    if (!read.ok)
        return 0;
    const QList<PluginListLine> lines = storedPluginListLines(read.bytes);
    if (lines.isEmpty())
        fuzz::broken("a plug-in list without lines");
    for (const PluginListLine& line : lines)
        if (line.Tag < 0 || line.Tag >= pluginListTags().size())
            fuzz::broken("a line with a tag outside the tag table");
    if (isPluginListCorrupt(lines))
        return 0;
    for (const PluginListBlock& block : pluginListBlocks(lines))
        useBlock(block);
    return 0;
}

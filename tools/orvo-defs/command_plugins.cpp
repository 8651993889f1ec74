// orvo-defs plugins: what the program makes of a plug-in list, for people who
// write them. The list is read with the plug-in handler's own functions.
#include "commands.h"

#include "plugin_host/plugin_list.h"
#include "plugin_host/plugin_list_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace orvo::defs {

namespace {

QByteArray jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2); // without the brackets
}

// The tag values of one block, in the order an entry is usually written.
QByteArray blockJson(const PluginListBlock& block) {
    using namespace plugintag;
    static constexpr qint16 Order[] = {Name, File, Tab, XCoord, YCoord, Height, Width, AddressName};
    QByteArray out = "{";
    for (const qint16 tag : Order) {
        if (out.size() > 1)
            out += ',';
        const QString key = pluginListTags()[tag].mid(1).chopped(1); // "<Name>" -> "Name"
        out += jsonString(key) + ':' + jsonString(GetTagValue(block, tag));
    }
    return out + '}';
}

} // namespace

int runPlugins(const QStringList& args) {
    const bool plain = args.size() == 2 && args[1] == QLatin1String("--plain");
    if (args.size() != 1 && !plain) {
        std::fputs("usage: orvo-defs plugins FILE [--plain]\n", stderr);
        return 2;
    }
    QByteArray bytes;
    QString reason;
    if (!readPluginListFile(args[0], &bytes, &reason)) {
        printError(unreadablePluginListMessage(args[0], reason));
        return 1;
    }
    const QList<PluginListLine> lines =
        plain ? pluginListLines(bytes) : storedPluginListLines(bytes);
    if (isPluginListCorrupt(lines)) {
        printError(args[0] + QStringLiteral(": ") + corruptPluginListMessage());
        return 1;
    }
    const QList<PluginListBlock> blocks = pluginListBlocks(lines);
    if (const QString refusal = pluginListRefusal(blocks); !refusal.isEmpty()) {
        printError(unreadablePluginListMessage(args[0], refusal));
        return 1;
    }
    QByteArray out = "[";
    for (const PluginListBlock& block : blocks)
        out += (out.size() > 1 ? ",\n" : "\n") + blockJson(block);
    out += "\n]\n";
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return 0;
}

} // namespace orvo::defs

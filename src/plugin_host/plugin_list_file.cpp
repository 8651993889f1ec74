#include "plugin_host/plugin_list_file.h"

#include "meter_description/definition_scrambler.h"
#include "platform/bounded_file.h"
#include "platform/paths.h"

#include <QFileInfo>

namespace orvo {

QString pluginListRefusal(const QList<PluginListBlock>& blocks) {
    if (blocks.size() > MaxPluginListEntries)
        return QStringLiteral("it names more than %1 plug-ins").arg(MaxPluginListEntries);
    return QString();
}

bool readPluginListFile(const QString& path, QByteArray* bytes, QString* reason) {
    // Folders, devices and pipes are no lists; a pipe could block for ever.
    platform::BoundedFile file = platform::readBoundedFile(path, MaxPluginListBytes);
    *bytes = std::move(file.bytes);
    if (reason)
        *reason = file.reason;
    return file.ok();
}

// A per-machine list that is not there counts as an empty one: nothing else
// creates it, and the program must still find the default list.
PluginListRead readPluginListFiles(const QString& perMachineList, const QString& defaultList) {
    PluginListRead read;
    read.path = perMachineList;
    if (!perMachineList.isEmpty() && QFileInfo::exists(perMachineList)) {
        read.ok = readPluginListFile(perMachineList, &read.bytes, &read.reason);
        if (!read.ok || !read.bytes.isEmpty())
            return read;
    }
    read.path = defaultList;
    read.ok = readPluginListFile(defaultList, &read.bytes, &read.reason);
    return read;
}

QList<PluginListLine> storedPluginListLines(const QByteArray& stored) {
    return pluginListLines(unscrambleDefinitionBytes(stored));
}

QString defaultPluginListPath() {
    return platform::resolvePath(platform::programFolder(),
                                 QStringLiteral(".\\Config\\plugins.xml"));
}

} // namespace orvo

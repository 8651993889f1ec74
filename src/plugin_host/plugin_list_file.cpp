#include "plugin_host/plugin_list_file.h"

#include "meter_description/definition_scrambler.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

namespace orvo {

bool readPluginListFile(const QString& path, QByteArray* bytes) {
    bytes->clear();
    // Folders, devices and pipes are no lists; a pipe could block for ever.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte past the limit tells a file that is too large.
    *bytes = file.read(MaxPluginListBytes + 1);
    const bool ok = file.error() == QFileDevice::NoError && bytes->size() <= MaxPluginListBytes;
    if (!ok)
        bytes->clear();
    return ok;
}

// A per-machine list that is not there counts as an empty one: nothing else
// creates it, and the program must still find the default list.
PluginListRead readPluginListFiles(const QString& perMachineList, const QString& defaultList) {
    PluginListRead read;
    read.path = perMachineList;
    if (!perMachineList.isEmpty() && QFileInfo::exists(perMachineList)) {
        read.ok = readPluginListFile(perMachineList, &read.bytes);
        if (!read.ok || !read.bytes.isEmpty())
            return read;
    }
    read.path = defaultList;
    read.ok = readPluginListFile(defaultList, &read.bytes);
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

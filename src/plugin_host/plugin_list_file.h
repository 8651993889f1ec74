#pragma once

#include "platform/file_limits.h"
#include "plugin_host/plugin_list.h"

#include <QByteArray>
#include <QString>

namespace orvo {

// Plug-in lists larger than this are not plug-in lists; reading one fails.
inline constexpr qint64 MaxPluginListBytes = platform::filelimit::PluginList;
// More plug-ins than fit on any window: a list naming more is refused, so
// that a hostile list cannot make the handler create them by the thousand.
inline constexpr qsizetype MaxPluginListEntries = 1000;

// Why the program refuses a list of these entries (too many); empty when it
// takes it. The handler and orvo-defs ask the same.
QString pluginListRefusal(const QList<PluginListBlock>& blocks);

// Reads a whole file as bytes; false when it does not exist, cannot be read
// or is too large, with *reason saying which. Files are opened for reading
// only, never created.
bool readPluginListFile(const QString& path, QByteArray* bytes, QString* reason = nullptr);

struct PluginListRead {
    bool ok = false;
    QString path; // the list that was read, or the one that failed
    QByteArray bytes;
    QString reason; // why it failed
};

// The per-machine list, or the default list when the per-machine list is
// empty or does not exist. Fails when the list to be read cannot be.
PluginListRead readPluginListFiles(const QString& perMachineList, const QString& defaultList);

// The tagged lines of a list as it is stored: scrambled like the definition
// files, in every run.
QList<PluginListLine> storedPluginListLines(const QByteArray& stored);

// ".\Config\plugins.xml" of the program folder.
QString defaultPluginListPath();

} // namespace orvo

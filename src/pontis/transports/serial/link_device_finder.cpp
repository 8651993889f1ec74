/*
 * Finds the device node of the USB link device. find and findAll look first for names in the
 * device folder: the stable name for find, or the stable name's "-*" entries for findAll. Only
 * when there are none do they walk <sysfs>/bus/usb/devices. There sysfsTtys matches each entry's
 * idVendor and idProduct files, and ttysBeneath and collectTtys gather the tty names below a
 * match. A device that matches but has no tty is kept aside, so that missingText can tell "not
 * attached" apart from "no serial port". The object holds only the two root paths, so its calls
 * need no order.
 */
#include "pontis/transports/serial/link_device_finder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvo {

namespace {

// Interface folders sit one level below the device, usb-serial ports one
// more; a little slack beyond that, and never a symlink (sysfs is full of
// links back up the tree).
constexpr int MaxDepth = 4;

// Four lowercase hex digits, zero-padded: id 0x12 gives "0012".
QString idText(std::uint16_t id) {
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

// Depth-first: a folder named "tty" has its entries listed but is not entered, and any other
// folder is entered while depth is below MaxDepth. Starting at depth 0, the deepest listing is
// therefore at depth 4 below the device. Names are only appended, so the caller must drop
// duplicates.
void collectTtys(const QString& folder, int depth, QStringList& ttys) {
    const QDir dir(folder);
    const QStringList subfolders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : subfolders) {
        const QString path = dir.filePath(name);
        if (name == QLatin1String("tty")) {
            // cdc-acm: <interface>/tty/ttyACM0; usb-serial: <interface>/ttyUSB0/tty/ttyUSB0.
            ttys << QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        } else if (depth < MaxDepth) {
            collectTtys(path, depth + 1, ttys);
        }
    }
}

} // namespace

LinkDeviceFinder::LinkDeviceFinder(const QString& sysfsRoot, const QString& deviceFolder)
    : m_root(sysfsRoot), m_deviceFolder(deviceFolder) {}

QString LinkDeviceFinder::devicesFolder() const {
    return QDir(m_root).filePath(QStringLiteral("bus/usb/devices"));
}

// Reads at most 16 bytes of hex text, trims the trailing newline and compares the number. A file
// that is missing or unreadable, or text that is not hex, counts as no match; this is how entries
// without id files are passed over.
bool LinkDeviceFinder::idMatches(const QString& file, std::uint16_t id) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const uint value = QString::fromLatin1(f.read(16)).trimmed().toUInt(&ok, 16);
    return ok && value == id;
}

QStringList LinkDeviceFinder::ttysBeneath(const QString& deviceFolder) {
    QStringList ttys;
    // The walk starts from the entry's resolved path, since subfolders that are symlinks are never
    // followed.
    collectTtys(QFileInfo(deviceFolder).canonicalFilePath(), 0, ttys);
    // A name met in more than one tty folder is kept once, and sorting fixes which tty comes
    // first: ttyUSB0 comes before ttyUSB1.
    ttys.removeDuplicates();
    ttys.sort();
    return ttys;
}

QStringList LinkDeviceFinder::sysfsTtys(std::int32_t vendorId, std::int32_t productId,
                                        QStringList* withoutTty) const {
    // Only the low 16 bits are USB ids (the product id is set as -3534).
    const auto vendor = static_cast<std::uint16_t>(vendorId & 0xFFFF);
    const auto product = static_cast<std::uint16_t>(productId & 0xFFFF);
    const QDir devices(devicesFolder());
    QStringList found;
    for (const QString& name :
         devices.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = devices.filePath(name);
        // Both ids must match, and an entry lacking either file is skipped.
        if (!idMatches(folder + QStringLiteral("/idVendor"), vendor) ||
            !idMatches(folder + QStringLiteral("/idProduct"), product))
            continue;
        const QStringList ttys = ttysBeneath(folder);
        // withoutTty must point at a list, since it is written without a check.
        if (ttys.isEmpty())
            *withoutTty << name;
        else
            found << QDir(m_deviceFolder).filePath(ttys.front());
    }
    return found;
}

QString LinkDeviceFinder::missingText(std::int32_t vendorId, std::int32_t productId,
                                      const QStringList& withoutTty) const {
    // The ids are shown as "vvvv:pppp" in hex, masked to 16 bits as in sysfsTtys.
    const QString ids = idText(static_cast<std::uint16_t>(vendorId & 0xFFFF)) + QLatin1Char(':') +
                        idText(static_cast<std::uint16_t>(productId & 0xFFFF));
    // A matched device without a tty wins over "not attached", because the device is there and
    // only its port is missing; the message names the first such sysfs folder.
    if (!withoutTty.isEmpty())
        return QStringLiteral("The ORVO link device (USB %1, %2) has no serial port: is its "
                              "driver (cdc_acm or a usb-serial driver) loaded?")
            .arg(ids, QDir(devicesFolder()).filePath(withoutTty.front()));
    return QStringLiteral("No ORVO link device attached: no USB device %1 under %2")
        .arg(ids, devicesFolder());
}

std::optional<QString> LinkDeviceFinder::find(std::int32_t vendorId, std::int32_t productId,
                                              QString* error) const {
    // udev names the link device only when its ids match, so the name is
    // trusted as it is; the sysfs walk serves systems without the rule.
    const QString stable = QDir(m_deviceFolder).filePath(stableName());
    // When the stable name exists, the ids are not read at all and *error is left as it was.
    if (QFileInfo::exists(stable))
        return stable;
    QStringList withoutTty;
    const QStringList ttys = sysfsTtys(vendorId, productId, &withoutTty);
    // This is the first match, in name order of the USB device entries.
    if (!ttys.isEmpty())
        return ttys.front();
    *error = missingText(vendorId, productId, withoutTty);
    return std::nullopt;
}

// The rule's per-device names, each device once (a dangling name is a device
// gone), in name order.
QStringList LinkDeviceFinder::namedDevices() const {
    const QDir dir(m_deviceFolder);
    QStringList names;
    QStringList targets;
    // QDir::System is needed so that device nodes and dangling symlinks are listed as well as
    // regular entries.
    for (const QString& name : dir.entryList({stableName() + QStringLiteral("-*")},
                                             QDir::AllEntries | QDir::System, QDir::Name)) {
        const QString target = QFileInfo(dir.filePath(name)).canonicalFilePath();
        // A dangling link resolves to an empty path and is skipped. When two names lead to the
        // same node, the first in name order is kept.
        if (target.isEmpty() || targets.contains(target))
            continue;
        targets << target;
        names << dir.filePath(name);
    }
    return names;
}

QStringList LinkDeviceFinder::findAll(std::int32_t vendorId, std::int32_t productId,
                                      QString* error) const {
    const QStringList named = namedDevices();
    // Named devices take precedence: when any exist, sysfs is not walked and *error is not
    // touched.
    if (!named.isEmpty())
        return named;
    QStringList withoutTty;
    const QStringList ttys = sysfsTtys(vendorId, productId, &withoutTty);
    // An empty result always comes with *error set, so error must be non-null.
    if (ttys.isEmpty())
        *error = missingText(vendorId, productId, withoutTty);
    return ttys;
}

} // namespace orvo

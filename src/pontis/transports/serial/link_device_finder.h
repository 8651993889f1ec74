#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace orvo {

// Finds the tty of the USB link device: the stable name that the shipped udev
// rule gives it (<devices>/zentor-link), or else through sysfs, a device under
// <sysfs>/bus/usb/devices whose idVendor and idProduct match and the tty that
// its driver made beneath it. Both roots are settable so that tests can lay
// out trees of their own.
class LinkDeviceFinder {
public:
    LinkDeviceFinder(const QString& sysfsRoot, const QString& deviceFolder);

    // The stable name when it exists, else the device node of the first
    // matching device (in name order); null with *error saying what is
    // missing when there is none.
    std::optional<QString> find(std::int32_t vendorId, std::int32_t productId,
                                QString* error) const;
    // The names of the ttys beneath one USB device folder, sorted.
    static QStringList ttysBeneath(const QString& deviceFolder);
    static QString stableName() { return QStringLiteral("zentor-link"); }

private:
    static bool idMatches(const QString& file, std::uint16_t id);
    QString devicesFolder() const;

    QString m_root;
    QString m_deviceFolder;
};

} // namespace orvo

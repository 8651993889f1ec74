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
    // Every attached link device, for a station with several: the per-device
    // names the udev rule gives (<devices>/zentor-link-*; /dev/zentor-link is
    // one of them again), else the first tty of each matching USB device in
    // sysfs, in name order. Empty with *error saying what is missing when
    // there is none.
    QStringList findAll(std::int32_t vendorId, std::int32_t productId, QString* error) const;
    // The names of the ttys beneath one USB device folder, sorted.
    static QStringList ttysBeneath(const QString& deviceFolder);
    static QString stableName() { return QStringLiteral("zentor-link"); }

private:
    static bool idMatches(const QString& file, std::uint16_t id);
    // The ttys of the matching USB devices (the first of each), and the
    // devices that have none.
    QStringList sysfsTtys(std::int32_t vendorId, std::int32_t productId,
                          QStringList* withoutTty) const;
    QStringList namedDevices() const;
    QString missingText(std::int32_t vendorId, std::int32_t productId,
                        const QStringList& withoutTty) const;
    QString devicesFolder() const;

    QString m_root;
    QString m_deviceFolder;
};

} // namespace orvo

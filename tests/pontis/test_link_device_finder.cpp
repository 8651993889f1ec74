// Finding the link device's tty through sysfs, in trees laid out like the
// real one (entries under bus/usb/devices are symlinks into devices/).
#include "platform/paths.h"
#include "pontis/link/pontis_link.h"
#include "pontis/transport_factory.h"
#include "pontis/transports/serial/link_device_finder.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

namespace {

// One USB device: "name vendor product [tty-path-below-the-device]".
struct FakeDevice {
    // tty is a path below the device folder whose last part is the node name expected under the
    // dev folder; empty means no tty folder at all.
    QString name, vendor, product, tty;
};

// Builds <root>/devices/usb1/<name> with its id files and tty folders, links it
// from <root>/bus/usb/devices/<name>, and adds the back-links sysfs is full of.
bool layOut(const QString& root, const QList<FakeDevice>& devices) {
    // The bus folder is made even for an empty list, so the no-device rows still see an existing
    // but empty bus/usb/devices.
    const QString bus = root + QStringLiteral("/bus/usb/devices");
    if (!QDir().mkpath(bus))
        return false;
    for (const FakeDevice& d : devices) {
        const QString folder = root + QStringLiteral("/devices/usb1/") + d.name;
        // Id files end in a newline like real sysfs attributes, and are written in whatever case
        // the row gives. The bus entry is a relative link that resolves to the device folder.
        if (!test::writeFile(folder + QStringLiteral("/idVendor"), d.vendor.toLatin1() + '\n') ||
            !test::writeFile(folder + QStringLiteral("/idProduct"), d.product.toLatin1() + '\n') ||
            !QFile::link(QStringLiteral("../../../devices/usb1/") + d.name,
                         bus + QLatin1Char('/') + d.name) ||
            !QFile::link(QStringLiteral("../../bus/usb"), folder + QStringLiteral("/subsystem")))
            return false;
        // The tty folder is nested below the device folder; for the cdc-acm row it sits inside the
        // interface folder 1-2:1.0.
        if (!d.tty.isEmpty() && !QDir().mkpath(folder + QLatin1Char('/') + d.tty))
            return false;
        // An interface entry beside the device, as sysfs lists them too.
        if (!QDir().mkpath(folder + QLatin1Char('/') + d.name + QStringLiteral(":1.0")) ||
            !QFile::link(QStringLiteral("../../../devices/usb1/%1/%1:1.0").arg(d.name),
                         bus + QLatin1Char('/') + d.name + QStringLiteral(":1.0")))
            return false;
    }
    return true;
}

} // namespace

// Needed so QList<FakeDevice> can be a QTest data column.
Q_DECLARE_METATYPE(QList<FakeDevice>)

class TestLinkDeviceFinder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsTheTty_data();
    void findsTheTty();
    void findsEveryDevice_data();
    void findsEveryDevice();
    void theLinkSaysWhenNoDeviceIsAttached();
};

void TestLinkDeviceFinder::findsTheTty_data() {
    QTest::addColumn<QList<FakeDevice>>("devices");
    QTest::addColumn<QString>("stableName"); // what /dev/zentor-link is: "", "node" or "dangling"
    QTest::addColumn<QString>("found");      // device node below /dev, or empty
    QTest::addColumn<QString>("error");      // how the error begins

    // A non-link device with a deeply nested tty, listed first, so the finder has to pass over a
    // device whose ids don't match.
    const FakeDevice mouse{"1-1", "046d", "c52b", "1-1:1.0/0003:046D:C52B.0001/tty/ttyHID9"};
    const FakeDevice acm{"1-2", "04b4", "f232", "1-2:1.0/tty/ttyACM1"};
    QTest::newRow("cdc-acm") << QList{mouse, acm} << ""
                             << "ttyACM1"
                             << "";
    QTest::newRow("usb-serial") << QList{FakeDevice{"3-1.4", "04b4", "f232",
                                                    "3-1.4:1.0/ttyUSB0/tty/ttyUSB0"}}
                                << ""
                                << "ttyUSB0"
                                << "";
    QTest::newRow("ids in capitals")
        << QList{FakeDevice{"1-2", "04B4", "F232", "1-2:1.0/tty/ttyACM0"}} << ""
        << "ttyACM0"
        << "";
    // 1-2 comes before 2-1 by name, so acm's ttyACM1 wins although it is listed second.
    QTest::newRow("two link devices: first by name")
        << QList{FakeDevice{"2-1", "04b4", "f232", "2-1:1.0/tty/ttyACM3"}, acm} << ""
        << "ttyACM1"
        << "";
    // Only the full vendor:product pair counts. The message names the wanted ids and then goes on
    // with the folder that was searched.
    QTest::newRow("same maker, other product")
        << QList{mouse, FakeDevice{"1-3", "04b4", "0008", "1-3:1.0/tty/ttyACM0"}} << ""
        << ""
        << "No ORVO link device attached: no USB device 04b4:f232 under ";
    QTest::newRow("other maker, same product")
        << QList{FakeDevice{"1-3", "1234", "f232", "1-3:1.0/tty/ttyACM0"}} << ""
        << ""
        << "No ORVO link device attached";
    // A matching device without a tty gets a message of its own, telling an unbound driver apart
    // from a missing device.
    QTest::newRow("driver not loaded") << QList{mouse, FakeDevice{"1-2", "04b4", "f232", ""}} << ""
                                       << ""
                                       << "The ORVO link device (USB 04b4:f232, ";
    QTest::newRow("no USB devices") << QList<FakeDevice>{} << ""
                                    << ""
                                    << "No ORVO link device attached";
    // The udev rule's stable name is taken as it is, with or without sysfs.
    QTest::newRow("stable name") << QList<FakeDevice>{} << "node"
                                 << "zentor-link"
                                 << "";
    QTest::newRow("stable name before sysfs") << QList{mouse, acm} << "node"
                                              << "zentor-link"
                                              << "";
    // A stable name that points nowhere is passed over, and sysfs decides.
    QTest::newRow("stale stable name: sysfs") << QList{acm} << "dangling"
                                              << "ttyACM1"
                                              << "";
}

void TestLinkDeviceFinder::findsTheTty() {
    QFETCH(QList<FakeDevice>, devices);
    QFETCH(QString, stableName);
    QFETCH(QString, found);
    QFETCH(QString, error);
    // dir plays the sysfs root and dev the device folder; the finder is pointed at both.
    QTemporaryDir dir, dev;
    QVERIFY(layOut(dir.path(), devices));
    const QString stable = dev.filePath(QStringLiteral("zentor-link"));
    // An empty regular file is enough for the stable name; "dangling" links it to a ttyACM7 that
    // doesn't exist.
    if (stableName == QLatin1String("node"))
        QVERIFY(test::writeFile(stable, ""));
    else if (stableName == QLatin1String("dangling"))
        QVERIFY(QFile::link(dev.filePath(QStringLiteral("ttyACM7")), stable));
    QString why;
    // The ids as the router sets them on the link: the product id is negative.
    const std::optional<QString> tty =
        LinkDeviceFinder(dir.path(), dev.path()).find(1204, -3534, &why);
    // A found tty is a full path in dev, so the expected name is joined to dev; no result is
    // compared as an empty string.
    QCOMPARE(tty.value_or(QString()), found.isEmpty() ? QString() : dev.filePath(found));
    // Success must leave why empty. Failure is checked by prefix only, since the message goes on
    // with a path from the temporary tree.
    if (error.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.startsWith(error), qPrintable(why));
}

// A station with several link devices: each once, by the rule's per-device
// names when it has named them, else through sysfs.
void TestLinkDeviceFinder::findsEveryDevice_data() {
    QTest::addColumn<QList<FakeDevice>>("devices");
    QTest::addColumn<QStringList>("names"); // below /dev: "name" a node, "name>target" a link
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("error");

    const FakeDevice mouse{"1-1", "046d", "c52b", "1-1:1.0/0003:046D:C52B.0001/tty/ttyHID9"};
    // The mouse sits between matching devices, and the expected sysfs result follows device names
    // 1-2, 1-3.1 and 1-3.2, not the tty names.
    const QList<FakeDevice> three{
        FakeDevice{"1-2", "04b4", "f232", "1-2:1.0/tty/ttyACM0"}, mouse,
        FakeDevice{"1-3.1", "04b4", "f232", "1-3.1:1.0/ttyUSB0/tty/ttyUSB0"},
        FakeDevice{"1-3.2", "04b4", "f232", "1-3.2:1.0/tty/ttyACM1"}};
    QTest::newRow("three in sysfs")
        << three << QStringList{} << QStringList{"ttyACM0", "ttyUSB0", "ttyACM1"} << "";
    // zentor-link is one more name for ttyACM0, so it is left out and each device appears once,
    // under its per-device name.
    QTest::newRow("three named by the rule, one also as the first")
        << three
        << QStringList{"ttyACM0",
                       "ttyACM1",
                       "ttyUSB0",
                       "zentor-link-00A1>ttyACM0",
                       "zentor-link-00B2>ttyUSB0",
                       "zentor-link-pci-0000_00_14_0-usb-0_3_2>ttyACM1",
                       "zentor-link>ttyACM0"}
        << QStringList{"zentor-link-00A1", "zentor-link-00B2",
                       "zentor-link-pci-0000_00_14_0-usb-0_3_2"}
        << "";
    // The only named link points at a missing ttyACM5, so the finder falls back to sysfs and
    // reports ttyACM0.
    QTest::newRow("names of devices gone: sysfs")
        << QList{three[0]} << QStringList{"zentor-link-00A1>ttyACM5"} << QStringList{"ttyACM0"}
        << "";
    QTest::newRow("none") << QList{mouse} << QStringList{} << QStringList{}
                          << "No ORVO link device attached";
}

void TestLinkDeviceFinder::findsEveryDevice() {
    QFETCH(QList<FakeDevice>, devices);
    QFETCH(QStringList, names);
    QFETCH(QStringList, found);
    QFETCH(QString, error);
    QTemporaryDir dir, dev;
    QVERIFY(layOut(dir.path(), devices));
    // An entry "name>target" becomes a relative symlink, resolved inside dev; a plain name becomes
    // an empty file that such links can point at.
    for (const QString& name : names) {
        const QStringList parts = name.split(QLatin1Char('>'));
        if (parts.size() == 1)
            QVERIFY(test::writeFile(dev.filePath(name), ""));
        else
            QVERIFY(QFile::link(parts[1], dev.filePath(parts[0])));
    }
    QStringList expected;
    for (const QString& name : found)
        expected << dev.filePath(name);
    QString why;
    // findAll returns full paths in dev; the "none" row expects an empty list together with a why
    // message.
    QCOMPARE(LinkDeviceFinder(dir.path(), dev.path()).findAll(1204, -3534, &why), expected);
    QVERIFY2(error.isEmpty() ? why.isEmpty() : why.startsWith(error), qPrintable(why));
}

void TestLinkDeviceFinder::theLinkSaysWhenNoDeviceIsAttached() {
    QTemporaryDir program, data;
    // The relative sysfs = sys and devdir = dev in pontis.ini must be resolved against the program
    // folder. The sys tree laid out there is empty.
    QVERIFY(layOut(program.filePath(QStringLiteral("sys")), {}));
    QVERIFY(test::writeFile(program.filePath(QStringLiteral("pontis.ini")),
                            "transport = serial\ndevice = auto\nsysfs = sys\ndevdir = dev\n"));
    // The overrides are cleared right after the request, before any check, because a failing
    // QVERIFY returns early and would leave them set for later tests.
    platform::setDataFolderOverride(data.path());
    platform::setProgramFolderOverride(program.path());
    // The missing device doesn't surface when the link is built; it shows up in the reply to the
    // first request.
    PontisLink link(makeTransport);
    link.setVendorId(1204);
    link.setProductId(-3534);
    const PontisReply reply = link.SetPowerMode(1);
    platform::setProgramFolderOverride({});
    platform::setDataFolderOverride({});
    // A missing device must report both InterfaceLost and LinkDown.
    QVERIFY(reply.InterfaceLost() && reply.LinkDown());
    // The relative sysfs root is taken from pontis.ini's folder.
    QCOMPARE(reply.DebugString(),
             QStringLiteral("No ORVO link device attached: no USB device 04b4:f232 under %1")
                 .arg(program.filePath(QStringLiteral("sys/bus/usb/devices"))));
}

QTEST_GUILESS_MAIN(TestLinkDeviceFinder)
#include "test_link_device_finder.moc"

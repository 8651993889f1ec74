// Every kind of file the program reads is refused, before it is read, when it
// is larger than the bound of its kind, and the error names the file and the
// bound (registry.ini is read quietly: it only fails).
#include "meter_description/definition_reader.h"
#include "platform/bounded_file.h"
#include "platform/component_registry.h"
#include "platform/error.h"
#include "platform/file_limits.h"
#include "platform/registry.h"
#include "plugin_host/plugin_list_file.h"
#include "pontis/link/pontis_config.h"
#include "pontis/set_file/pontis_set_file.h"
#include "pontis/simulated_meter/simulated_meter.h"
#include "shell/update_check.h"
#include "shell_fixture.h"

#include <QTest>
#include <functional>

using namespace orvo;
using namespace orvo::platform;

namespace {

// Reads the file at path as the program does; the error it gives.
using Reader = std::function<QString(const QString& path)>;

// Runs the read and gives the description of any Error it raises, or an empty string when it
// raises none.
QString raised(const std::function<void()>& read) {
    try {
        read();
    } catch (const Error& e) {
        return e.description();
    }
    return {};
}

// A file of that many bytes that takes no room: the bound is checked before a
// byte of it is read.
bool sparseFile(const QString& path, qint64 bytes) {
    // Names like "Definitions/Type258.def" need their folder made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // resize extends the empty file to the size without writing its bytes; the result is false if
    // the open or the resize fails.
    return f.open(QIODevice::WriteOnly) && f.resize(bytes);
}

} // namespace

Q_DECLARE_METATYPE(Reader)

class TestFileBounds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oversizedFileIsRefused_data();
    void oversizedFileIsRefused();
    void boundedReadTakesTheWholeFileUpToTheBound();
};

void TestFileBounds::oversizedFileIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<Reader>("read");
    QTest::newRow("definition file")
        << "Definitions/Type258.def" << filelimit::DefinitionFile << "4 MiB"
        << Reader([](const QString& p) { return readScrambledDefinition(p).error; });
    QTest::newRow("plug-in list") << "Config/plugins.xml" << filelimit::PluginList << "1 MiB"
                                  << Reader([](const QString& p) {
                                         QByteArray bytes;
                                         QString reason;
                                         readPluginListFile(p, &bytes, &reason);
                                         // The reason comes without the file name, so the path is
                                         // put in front for the check on the name.
                                         return p + ": " + reason;
                                     });
    QTest::newRow("set file") << "a.set" << filelimit::SetFile << "2 MiB"
                              << Reader([](const QString& p) {
                                     return raised([&] { PontisSetFile().ReadSetFile(p); });
                                 });
    QTest::newRow("pontis.ini") << "pontis.ini" << filelimit::LinkSettings << "64 KiB"
                                << Reader([](const QString& p) {
                                       return PontisConfig::read(p).error;
                                   });
    QTest::newRow("update.ini") << "update.ini" << filelimit::UpdateSettings << "64 KiB"
                                << Reader([](const QString& p) {
                                       // The settings are read from a folder, so the file must be
                                       // named update.ini inside it.
                                       return UpdateCheck::readSettings(QFileInfo(p).path()).error;
                                   });
    QTest::newRow("meter profile")
        << "demo.profile" << filelimit::MeterProfile << "1 MiB" << Reader([](const QString& p) {
               return raised([&] { SimulatedMeter().loadProfile(p); });
           });
    QTest::newRow("components.reg") << "components.reg" << filelimit::ComponentRegistry << "1 MiB"
                                    << Reader([](const QString& p) {
                                           ComponentRegistry registry(p);
                                           return registry.load() ? QString() : registry.error();
                                       });
    QTest::newRow("registry.ini") << "registry.ini" << filelimit::Registry << "1 MiB"
                                  << Reader([](const QString& p) {
                                         Registry registry(p);
                                         // Registry only reports a failed load, so the expected
                                         // text is built here. At the bound the load must succeed,
                                         // or this text would fail the second check.
                                         return registry.load() ? QString()
                                                                : p + ": larger than 1 MiB";
                                     });
    QTest::newRow("meter list") << "config/Meters.lst" << filelimit::MeterList << "64 KiB"
                                << Reader([](const QString& p) {
                                       test::ShellFixture f;
                                       f.endSplash();
                                       // The meter list is read as the connect dialog is built
                                       // with this path, and a refusal is shown as a message. The
                                       // first recorded message is therefore the error, or empty
                                       // when there is none.
                                       frmConnect dialog(f.window.get(), p);
                                       return f.messages.texts().value(0);
                                   });
}

void TestFileBounds::oversizedFileIsRefused() {
    QFETCH(QString, name);
    QFETCH(qint64, bound);
    QFETCH(QString, shown);
    QFETCH(Reader, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // One byte over the bound must be refused, with the file's path and the bound in the unit
    // shown, such as "4 MiB".
    QVERIFY(sparseFile(path, bound + 1));
    const QString error = read(path);
    QVERIFY2(error.contains(path) && error.contains("larger than " + shown), qPrintable(error));
    // At the bound the size is no reason to refuse it.
    QVERIFY(sparseFile(path, bound));
    QVERIFY(!read(path).contains("larger than"));
}

void TestFileBounds::boundedReadTakesTheWholeFileUpToTheBound() {
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    QVERIFY(test::writeFile(path, "12345"));
    // A bound equal to the file's five bytes reads all of them.
    QCOMPARE(readBoundedFile(path, 5).bytes, QByteArray("12345"));
    // With a bound one byte under the file's size, the read stops with TooLarge.
    QCOMPARE(readBoundedFile(path, 4).status, BoundedFile::TooLarge);
    QCOMPARE(readBoundedFile(path, 4).error, path + " is larger than 4 bytes");
    // A missing path and a folder each get their own status.
    QCOMPARE(readBoundedFile(dir.filePath("none"), 4).status, BoundedFile::Missing);
    QCOMPARE(readBoundedFile(dir.path(), 4).status, BoundedFile::NotAFile);
    // A file the system makes up as it is read says its size is 0.
    const BoundedFile made = readBoundedFile("/proc/self/status", 1024 * 1024);
    QVERIFY(made.ok() && made.bytes.contains("Name:"));
    // Since the size reported beforehand is 0, only a read that counts bytes as it goes can find
    // this file over a 16-byte bound.
    QCOMPARE(readBoundedFile("/proc/self/status", 16).status, BoundedFile::TooLarge);
}

QTEST_MAIN(TestFileBounds)
#include "test_file_bounds.moc"

// Where the settings a user or administrator may change are found: the
// user's own first, then the data folder's older place, then the
// installation's: /etc/orvo once installed (as installed.ini names it), the
// program folder in a build folder.
#include "platform/component_registry.h"
#include "platform/components.h"
#include "platform/error.h"
#include "platform/late_binding.h"
#include "platform/paths.h"
#include "platform/settings_files.h"
#include "support/files.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace orvo;
using namespace orvo::platform;

namespace {

// A root with an installation under usr/ (or a build folder's program
// folder) and a home.
struct Layout {
    QTemporaryDir root;
    QString program = root.filePath("usr/lib/orvo");
    QString etc = root.filePath("etc/orvo");
    QString user = root.filePath("home/.config/orvo");
    QString data = root.filePath("home/.local/share");

    explicit Layout(bool installed) {
        QDir().mkpath(program);
        if (installed)
            test::writeFile(program + "/installed.ini", "settings = ../../../etc/orvo\n");
        setUserSettingsFolderOverride(user);
        setDataFolderOverride(data);
        setProgramFolderOverride(program);
    }
    ~Layout() {
        setUserSettingsFolderOverride({});
        setDataFolderOverride({});
        setProgramFolderOverride({});
    }
    QString folder(const QString& place) const {
        if (place == "user")
            return user;
        if (place == "data")
            return data + "/ORVO";
        return place == "etc" ? etc : program;
    }
};

const QString SampleLibrary = QStringLiteral(SAMPLE_COMPONENT_PATH);

} // namespace

class TestSettingsFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theUsersOwnComesFirst_data();
    void theUsersOwnComesFirst();
    void aMarkerWithoutFolderMeansTheSystems();
    void localPlugInsAreRegisteredBesideTheSettings();
};

void TestSettingsFiles::theUsersOwnComesFirst_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("present"); // where a pontis.ini lies
    QTest::addColumn<QString>("read");        // which one is read; "" none
    QTest::newRow("build: the program folder's") << false << QStringList{"program"} << "program";
    QTest::newRow("build: never the settings folder") << false << QStringList{"etc"} << "";
    QTest::newRow("build: the user's wins") << false << QStringList{"user", "program"} << "user";
    QTest::newRow("installed: the settings folder's") << true << QStringList{"etc"} << "etc";
    QTest::newRow("installed: never the program folder") << true << QStringList{"program"} << "";
    QTest::newRow("installed: the user's wins over /etc")
        << true << QStringList{"user", "etc"} << "user";
    QTest::newRow("installed: the older place wins over /etc")
        << true << QStringList{"data", "etc"} << "data";
    QTest::newRow("installed: the user's wins over the older place")
        << true << QStringList{"user", "data", "etc"} << "user";
    QTest::newRow("none anywhere") << true << QStringList{} << "";
}

void TestSettingsFiles::theUsersOwnComesFirst() {
    QFETCH(bool, installed);
    QFETCH(QStringList, present);
    QFETCH(QString, read);
    Layout layout(installed);
    for (const QString& place : present)
        QVERIFY(test::writeFile(layout.folder(place) + "/pontis.ini", "transport = simulator\n"));
    QCOMPARE(findSettingsFile("pontis.ini", layout.program),
             read.isEmpty() ? QString() : layout.folder(read) + "/pontis.ini");
    QCOMPARE(installationSettingsFolder(layout.program), installed ? layout.etc : layout.program);
}

// An installed program whose marker cannot say where: the system's folder.
void TestSettingsFiles::aMarkerWithoutFolderMeansTheSystems() {
    Layout layout(true);
    QVERIFY(test::writeFile(layout.program + "/installed.ini", "# nothing\n"));
    QCOMPARE(installationSettingsFolder(layout.program), "/etc/orvo");
    QVERIFY(test::writeFile(layout.program + "/installed.ini", "settings = \xff\xfe\n"));
    QCOMPARE(installationSettingsFolder(layout.program), "/etc/orvo");
}

namespace {

// The reason createObject gives for refusing progId; empty when it creates it.
QString refusal(const QString& progId) {
    try {
        std::unique_ptr<QObject> object(createObject(progId));
    } catch (const Error& e) {
        return e.description();
    }
    return {};
}

} // namespace

// Installed, orvo-regsvr writes the settings folder's registry, never the
// program folder's, and a local registration comes before the shipped one.
void TestSettingsFiles::localPlugInsAreRegisteredBesideTheSettings() {
    Layout layout(true);
    const QString regsvr = layout.program + "/orvo-regsvr";
    QVERIFY(QFile::copy(QStringLiteral(ORVO_REGSVR_PATH), regsvr));
    const QString shipped = layout.program + "/components.reg";
    const QString local = layout.etc + "/components.reg";
    QVERIFY(test::writeFile(shipped, "sample.echo=plugins/gone.so\n"));
    const test::ProgramRun r = test::runProgram(regsvr, {SampleLibrary});
    QVERIFY2(r.exitCode == 0, r.err);
    QCOMPARE(ComponentRegistry::defaultPath(), local);
    QVERIFY(test::readFile(local).contains("sample.echo=" + SampleLibrary.toUtf8()));
    QCOMPARE(test::readFile(shipped), "sample.echo=plugins/gone.so\n");
    std::unique_ptr<QObject> echo(createObject("Sample.Echo"));
    QCOMPARE(invoke(echo.get(), "say", {"hi"}).toString(), "echo: hi");
    // Unregistered here, the identifier is the shipped registry's again.
    QCOMPARE(test::runProgram(regsvr, {"-u", SampleLibrary}).exitCode, 0);
    QVERIFY2(refusal("Sample.Echo").contains("gone.so"), qPrintable(refusal("Sample.Echo")));
    QVERIFY2(refusal("Nobody.Here").contains("not registered in " + local + " or " + shipped),
             qPrintable(refusal("Nobody.Here")));
}

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"

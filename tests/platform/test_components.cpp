/*
 * Checks the component services against the sample library: the regsvr tool adds or removes its
 * entry in a registry file, createObject finds a progId there, loads the named library and asks it
 * for an object, and invoke calls members of that object by name. Another test calls the library's
 * exported functions directly, and further rows feed broken registries that must make createObject
 * raise Error rather than crash. The paths of the library and the tool come from build-time
 * macros.
 */
#include "platform/component_registry.h"
#include "platform/component_server.h"
#include "platform/components.h"
#include "platform/error.h"
#include "platform/late_binding.h"
#include "support/files.h"

#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace orvo;
using namespace orvo::platform;

namespace {

const QString SampleLibrary = QStringLiteral(SAMPLE_COMPONENT_PATH);
const QString RegSvr = QStringLiteral(ORVO_REGSVR_PATH);

// Returns the tool's exit code, 0 on success; QProcess::execute also gives a negative value when
// the tool cannot start or crashes, which every check here counts as failure.
int regsvr(const QStringList& args) {
    return QProcess::execute(RegSvr, args);
}

} // namespace

class TestComponents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerCreateCallUnregister();
    void canUnloadOnlyWithoutLiveObjects();
    void failuresRaiseAndNeverCrash_data();
    void failuresRaiseAndNeverCrash();
    void regsvrRejectsWhatIsNotAComponent();
};

void TestComponents::registerCreateCallUnregister() {
    QTemporaryDir dir;
    const QString reg = dir.filePath("components.reg");
    // Arguments are the library and then the registry file; a leading -u undoes the registration.
    QCOMPARE(regsvr({SampleLibrary, reg}), 0);
    // Both "sample.ECHO" here and "say" below differ in case from the registered names, so lookup
    // of the progId and of the member ignores case.
    std::unique_ptr<QObject> echo(createObject("sample.ECHO", reg));
    QVERIFY(echo);
    QCOMPARE(invoke(echo.get(), "say", {"hi"}).toString(), "echo: hi");
    QCOMPARE(regsvr({"-u", SampleLibrary, reg}), 0);
    // Once unregistered, the progId is no longer found and creation raises.
    QVERIFY_THROWS_EXCEPTION(Error, createObject("Sample.Echo", reg));
}

void TestComponents::canUnloadOnlyWithoutLiveObjects() {
    QLibrary lib(SampleLibrary);
    QVERIFY(lib.load());
    auto get = reinterpret_cast<DllGetClassObjectFn>(lib.resolve("DllGetClassObject"));
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(lib.resolve("DllCanUnloadNow"));
    QVERIFY(get && canUnload);
    QObject* object = nullptr;
    QCOMPARE(get("Other.Thing", &object), ComponentNotServed);
    QVERIFY(!object);
    QCOMPARE(get("Sample.Echo", &object), ComponentOk);
    // A live Echo keeps the library busy; deleting it brings the count back to zero.
    QCOMPARE(canUnload(), ComponentFalse);
    delete object;
    QCOMPARE(canUnload(), ComponentOk);
}

void TestComponents::failuresRaiseAndNeverCrash_data() {
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QString>("progId");
    // Registry lines take the form progId=library path.
    QTest::newRow("not registered") << QByteArray("Other.Thing=x.so\n") << "Sample.Echo";
    QTest::newRow("missing library")
        << QByteArray("Sample.Echo=/nonexistent/lib.so\n") << "Sample.Echo";
    QTest::newRow("not a library") << QByteArray("Sample.Echo=components.reg\n") << "Sample.Echo";
    QTest::newRow("corrupt registry")
        << QByteArray("\xff\xfe=\x00\x01garbage\n=\n==\n", 17) << "Sample.Echo";
    QTest::newRow("library name holding a NUL")
        << QByteArray("Sample.Echo=lib\0.so\n", 20) << "Sample.Echo";
    // Points at the real sample library, whose DllGetClassObject serves only Sample.Echo, so the
    // library loads but refuses this name.
    QTest::newRow("library that does not serve it")
        << ("Sample.Other=" + SampleLibrary.toUtf8() + "\n") << "Sample.Other";
}

void TestComponents::failuresRaiseAndNeverCrash() {
    QFETCH(QByteArray, registry);
    QFETCH(QString, progId);
    // Any logged warning matching "Broken filename" fails the row, so the failure must show only
    // as the Error.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Broken filename")));
    QTemporaryDir dir;
    QVERIFY(test::writeFile(dir.filePath("components.reg"), registry));
    QVERIFY_THROWS_EXCEPTION(Error, createObject(progId, dir.filePath("components.reg")));
}

void TestComponents::regsvrRejectsWhatIsNotAComponent() {
    QTemporaryDir dir;
    QVERIFY(test::writeFile(dir.filePath("fake.so"), "not a library"));
    // A file that is not a library, and a call with no arguments, must both end with a nonzero
    // exit code.
    QVERIFY(regsvr({dir.filePath("fake.so"), dir.filePath("components.reg")}) != 0);
    QVERIFY(regsvr({}) != 0);
    // A refused registration must not leave a registry file behind.
    QVERIFY(!QFile::exists(dir.filePath("components.reg")));
}

QTEST_GUILESS_MAIN(TestComponents)
#include "test_components.moc"

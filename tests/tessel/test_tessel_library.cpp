// The Tessel library as a component: registration and its refusal to make
// windows where there is no widget application.
#include "platform/component_registry.h"
#include "platform/components.h"
#include "platform/error.h"
#include "platform/gui/twips.h"

#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;
using namespace orvo::platform;

class TestTesselLibrary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buildRegisteredTheProgramIdentifier();
    void exportsOnlyTheEntryPoints();
    void linksNothingOfTheProgram();
    void noObjectWithoutWidgets();
    void registersAndUnregistersItself();
};

void TestTesselLibrary::buildRegisteredTheProgramIdentifier() {
    // The registry maps a program identifier to a library path; canonical paths are compared so
    // that symbolic links or relative forms of the same file still match.
    ComponentRegistry registry(qEnvironmentVariable("ORVO_PROGRAM_DIR") + "/components.reg");
    QVERIFY(registry.load());
    QCOMPARE(QFileInfo(registry.library("Tessel.clsValue")).canonicalFilePath(),
             QFileInfo(TESSEL_LIBRARY_PATH).canonicalFilePath());
}

void TestTesselLibrary::exportsOnlyTheEntryPoints() {
    QLibrary library(TESSEL_LIBRARY_PATH);
    QVERIFY(library.load());
    for (const char* entry :
         {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"})
        QVERIFY2(library.resolve(entry), entry);
    // An internal function symbol must not resolve, so the library exports only its entry points.
    QVERIFY(!library.resolve("_ZN6tessel11BytesToLongERK10QByteArray"));
}

// Tessel stands alone: of ORVO's code it holds only the platform's component
// services and the plug-in kit, none of the program's libraries.
void TestTesselLibrary::linksNothingOfTheProgram() {
    QProcess nm;
    // -C demangles names so they read as namespaces; --defined-only leaves out symbols the library
    // merely uses from elsewhere.
    nm.start("nm", {"-C", "--defined-only", TESSEL_LIBRARY_PATH});
    QVERIFY(nm.waitForFinished());
    QCOMPARE(nm.exitCode(), 0);
    const QString symbols = QString::fromUtf8(nm.readAllStandardOutput());
    // Proves the listing holds demangled orvo names, so finding no match below means something.
    QVERIFY(symbols.contains("orvo::plugin_kit::"));
    // Matches orvo:: followed by any name except platform::, plugin_kit:: or the whole word Error;
    // the first such symbol is printed on failure.
    const QRegularExpression program("orvo::(?!platform::|plugin_kit::|Error\\b)\\w+");
    const QRegularExpressionMatch found = program.match(symbols);
    QVERIFY2(!found.hasMatch(), qPrintable(found.captured()));
}

void TestTesselLibrary::noObjectWithoutWidgets() {
    // Without a screen to ask, an inch is 96 pixels.
    QCOMPARE(twipsToPixels(1440), 96);
    QCOMPARE(pixelsToTwips(96), 1440);
    // The test runs under a non-widget application, so creating the object that makes windows must
    // raise Error.
    QVERIFY_THROWS_EXCEPTION(
        Error, createObject("Tessel.clsValue",
                            qEnvironmentVariable("ORVO_PROGRAM_DIR") + "/components.reg"));
}

void TestTesselLibrary::registersAndUnregistersItself() {
    QTemporaryDir dir;
    const QString reg = dir.filePath("components.reg");
    QCOMPARE(QProcess::execute(ORVO_REGSVR_PATH, {TESSEL_LIBRARY_PATH, reg}), 0);
    ComponentRegistry registry(reg);
    QVERIFY(registry.load());
    // The identifier is looked up in other letter case and still found.
    QVERIFY(!registry.library("tessel.CLSVALUE").isEmpty());
    // -u removes the entry; the registry is loaded again to see the file as the tool left it.
    QCOMPARE(QProcess::execute(ORVO_REGSVR_PATH, {"-u", TESSEL_LIBRARY_PATH, reg}), 0);
    QVERIFY(registry.load());
    QVERIFY(registry.library("Tessel.clsValue").isEmpty());
}

QTEST_GUILESS_MAIN(TestTesselLibrary)
#include "test_tessel_library.moc"

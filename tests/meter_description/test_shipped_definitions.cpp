// The definitions that ship: built into the program folder from their plain
// sources, consistent with each other, with the simulated meter (type 258,
// memory map 5, RAM 256, EEPROM 2048) and with what the value plug-in reads.

#include "definition_fixture.h"

#include "meter_description/definition_value.h"
#include "meter_description/functions.h"
#include "meter_description/mem_map_var.h"
#include "meter_description/memory_map_lookup.h"
#include "meter_description/meter.h"
#include "meter_description/window_api.h"
#include "platform/late_binding.h"
#include "support/files.h"

#include <QDir>
#include <QTest>

using namespace orvo;
using namespace orvo::test;

namespace {

// Folder of the built program, from the environment variable ORVO_PROGRAM_DIR; Definitions and
// config lie under it.
QString programDir() {
    return qEnvironmentVariable("ORVO_PROGRAM_DIR");
}
QString definitionsDir() {
    return programDir() + QStringLiteral("/Definitions");
}
// Plain definition sources in the source tree under ORVO_SOURCE_DIR, which
// builtFilesMatchTheirSources compares with the shipped copies.
QString sourceDefinitionsDir() {
    return qEnvironmentVariable("ORVO_SOURCE_DIR") + QStringLiteral("/data/Definitions");
}

// Loads a shipped definition with its standard file from the same folder, quietly; a failed load
// gives nullptr rather than a partial file, and meterFor passes that on unchecked.
std::shared_ptr<clsDefinitionFile> load(const QString& name, const QString& standard) {
    clsDefintionFileLoader loader;
    loader.setQuiet(true);
    loader.setFileName(definitionsDir() + u'/' + name);
    loader.setStdFileName(definitionsDir() + u'/' + standard);
    loader.LoadFile();
    return loader.failed() ? nullptr : loader.definitionFile();
}

// Names listed in config/Meters.lst, one per CRLF-ended line, with the bytes read as Latin-1;
// SkipEmptyParts drops the empty piece after the final CRLF.
QStringList meterNames() {
    return QString::fromLatin1(test::readFile(programDir() + QStringLiteral("/config/Meters.lst")))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Builds a meter from three files, each paired with its standard file: Meter<name>.def with
// MeterStd.def, Type<type>.def with TypeStd.def and MemMap<memMap>.def with MemMapStd.def. So
// meterFor("Std", 258, 5) loads MeterStd.def on both sides.
std::unique_ptr<clsMeter> meterFor(const QString& meterName, int type, int memMap) {
    auto meter = std::make_unique<clsMeter>();
    meter->setDefinitionFile(
        load(QStringLiteral("Meter") + meterName + QStringLiteral(".def"), "MeterStd.def"));
    meter->setMeterType(load(QStringLiteral("Type%1.def").arg(type), "TypeStd.def"));
    meter->setMemMap(load(QStringLiteral("MemMap%1.def").arg(memMap), "MemMapStd.def"));
    return meter;
}

// The columns the value plug-in reads from a function of each table.
void checkColumns(const clsMemMapVar& var) {
    // Bit functions and numeric functions carry different columns; each listed column is fetched
    // first, so a missing one raises before any value is checked.
    const QStringList columns = var.TableName() == u"EnabledBits"
                                    ? QStringList{"Mask", "0String", "1String", "Update"}
                                    : QStringList{"Unit", "Hex", "Update", "Add", "Mult", "Div"};
    for (const QString& column : columns)
        var.getVar(column); // raises when the column is missing
    // Update must convert to an integer in both tables; the result itself is not used.
    valueToInteger(var.getVar("Update"));
    if (var.TableName() == u"EnabledBits") {
        QVERIFY(valueToLong(var.getVar("Mask")) != 0);
        return;
    }
    // Div must be nonzero, and a failure names the function; Add and Mult only need to convert.
    QVERIFY2(valueToLong(var.getVar("Div")) != 0, qPrintable(var.Name()));
    valueToLong(var.getVar("Add"));
    valueToLong(var.getVar("Mult"));
    // Hex must be -1 or 0, and only rows with 0 reach the limit check below.
    const int hex = valueToLong(var.getVar("Hex"));
    QVERIFY(hex == -1 || hex == 0);
    // A number kept in the EEPROM is a setting: its row gives the meter's
    // limits, so that a value the meter would not keep is refused before it
    // is written.
    if (!var.RAM() && hex == 0)
        for (const char* limit : {"Min", "Max"})
            QVERIFY2(valueToText(var.getVar(limit)) != u"-",
                     qPrintable(var.Name() + " has no " + limit));
}

} // namespace

class TestShippedDefinitions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builtFilesMatchTheirSources();
    void meterListNamesMeterFiles();
    void identificationNamesTheShippedFiles();
    void memoryMapFitsTheMemory_data();
    void memoryMapFitsTheMemory();
    void everyFunctionServesTheValuePlugin_data();
    void everyFunctionServesTheValuePlugin();
    void backupBlocksLieInTheEeprom();
    void resolvesMemMapNamesWithoutMessages();
};

// Each source .def must be non-empty, and its shipped copy must equal it byte for byte, or in a
// release run equal scrambleDefinitionBytes of it. The floor of seven makes an empty or wrong
// source folder fail instead of passing with no files.
void TestShippedDefinitions::builtFilesMatchTheirSources() {
    const QStringList sources = QDir(sourceDefinitionsDir()).entryList({"*.def"}, QDir::Files);
    QVERIFY(sources.size() >= 7);
    for (const QString& name : sources) {
        const QByteArray source = test::readFile(sourceDefinitionsDir() + u'/' + name);
        QVERIFY2(!source.isEmpty(), qPrintable(name));
        // A development run ships them plain.
        QCOMPARE(test::readFile(definitionsDir() + u'/' + name),
                 IsReleaseRun() ? scrambleDefinitionBytes(source) : source);
    }
}

void TestShippedDefinitions::meterListNamesMeterFiles() {
    const QByteArray list = test::readFile(programDir() + QStringLiteral("/config/Meters.lst"));
    // The list must end with CRLF and use it on every line: equal counts of LF and CRLF mean no
    // bare LF, which meterNames would not split on.
    QVERIFY(list.endsWith("\r\n"));
    QCOMPARE(list.count('\n'), list.count("\r\n"));
    const QStringList names = meterNames();
    QVERIFY(names.size() >= 2);
    const auto everything = meterFor("Std", 258, 5); // MeterStd.def disables nothing
    // Counts meters that disable at least one function; adding the bool adds 0 or 1.
    int disabling = 0;
    for (const QString& name : names) {
        QVERIFY2(QFile::exists(definitionsDir() + QStringLiteral("/Meter") + name +
                               QStringLiteral(".def")),
                 qPrintable(name));
        const auto meter = meterFor(name, 258, 5);
        // Every meter needs a Disable table, even one with no rows.
        const auto disable = meter->table(QStringLiteral("Disable"));
        QVERIFY(disable);
        disabling += disable->rowCount() > 0;
        // Every disabled function exists, so that a typo cannot go unnoticed.
        for (qsizetype i = 0; i < disable->rowCount(); ++i) {
            const QString function = valueToText(disable->rowAt(i)->var(0)->data());
            QVERIFY2(everything->checkCompatibility(function), qPrintable(function));
            // The same name must resolve with nothing disabled but not in this meter, so each row
            // really disables something.
            QVERIFY(!meter->checkCompatibility(function));
        }
    }
    // At least one listed meter must disable something, or the row checks above never run.
    QVERIFY(disabling >= 1);
}

void TestShippedDefinitions::identificationNamesTheShippedFiles() {
    // The simulated meter reports RAM 44 to 47 = 00 01 02 05.
    const QByteArray id = QByteArray::fromHex("00010205");
    // The type is the first three bytes read most significant first, 00 01 02 giving 258; the map
    // is the fourth byte, 5, cast through quint8 so a byte above 127 cannot turn negative.
    const int type = BytesToLong(id.first(3));
    const int memMap = static_cast<quint8>(id[3]);
    QCOMPARE(type, 258);
    QVERIFY(QFile::exists(definitionsDir() + QStringLiteral("/Type%1.def").arg(type)));
    QVERIFY(QFile::exists(definitionsDir() + QStringLiteral("/MemMap%1.def").arg(memMap)));
    // Looking up through the files just checked must place the three identification locations at
    // fixed addresses and sizes.
    const MemoryMapLookup map(definitionsDir(), type, memMap);
    QCOMPARE(map.find("TypeIdentification"),
             (MemoryLocation{"TypeIdentification", 44, 4, false, true}));
    QCOMPARE(map.find("SerialNumber"), (MemoryLocation{"SerialNumber", 8, 4, false, false}));
    QCOMPARE(map.find("EETypeIdentification"),
             (MemoryLocation{"EETypeIdentification", 12, 4, false, false}));
}

void TestShippedDefinitions::memoryMapFitsTheMemory_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("memMap");
    // The second row uses the numbers labelled standard files; both rows must give the simulated
    // meter's RAM of 256 and EEPROM of 2048.
    QTest::newRow("demo meter") << 258 << 5;
    QTest::newRow("standard files") << 999 << 99;
}

void TestShippedDefinitions::memoryMapFitsTheMemory() {
    QFETCH(int, type);
    QFETCH(int, memMap);
    const MemoryMapLookup map(definitionsDir(), type, memMap);
    QVERIFY(map.isLoaded());
    QCOMPARE(map.ramSize(), 256);
    QCOMPARE(map.eepromSize(), 2048);
    const auto all = map.all();
    QVERIFY(!all.empty());
    for (const MemoryLocation& v : all) {
        // Each location must lie wholly inside its memory: 4 bytes at 44 in RAM end at 48, within
        // 256, while 4 bytes at 2046 in EEPROM would end at 2050 and fail.
        const int limit = v.ram ? map.ramSize() : map.eepromSize();
        QVERIFY2(v.size > 0 && v.address >= 0 && v.address + v.size <= limit, qPrintable(v.name));
    }
}

void TestShippedDefinitions::everyFunctionServesTheValuePlugin_data() {
    QTest::addColumn<QString>("meterName");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("memMap");
    // One row per listed meter on type 258 and map 5, plus the name Unknown on 999 and 99.
    for (const QString& name : meterNames())
        QTest::newRow(qPrintable(name)) << name << 258 << 5;
    QTest::newRow("standard files") << "Unknown" << 999 << 99;
}

void TestShippedDefinitions::everyFunctionServesTheValuePlugin() {
    QFETCH(QString, meterName);
    QFETCH(int, type);
    QFETCH(int, memMap);
    const auto meter = meterFor(meterName, type, memMap);
    int resolved = 0;
    for (const char* tableName : {"EnabledFunctions", "EnabledBits"}) {
        const auto table = meter->table(QString::fromLatin1(tableName));
        // A table the meter lacks gives null and is skipped by the loop condition.
        for (qsizetype i = 0; table && i < table->rowCount(); ++i) {
            QString name = valueToText(table->rowAt(i)->var(0)->data());
            // Only EnabledBits names are qualified, as EnabledBits::name; EnabledFunctions names
            // are looked up bare.
            if (table->name() != u"EnabledFunctions")
                name = table->name() + QStringLiteral("::") + name;
            const auto var = meter->checkCompatibility(name);
            if (!var)
                continue; // disabled for this meter
            checkColumns(*var);
            ++resolved;
        }
    }
    // At least one function must pass, so an empty or wholly disabled meter fails.
    QVERIFY(resolved > 0);
}

void TestShippedDefinitions::backupBlocksLieInTheEeprom() {
    const auto meter = meterFor("ZentorZ2", 258, 5);
    // The backup set file is as large as the EEPROM, 2048 bytes.
    QCOMPARE(valueToLong(meter->GetConstant("SetFileSize")), 2048);
    const auto blocks = meter->table(QStringLiteral("SaveToBackupSetFile"));
    QVERIFY(blocks && blocks->rowCount() > 0);
    for (qsizetype i = 0; i < blocks->rowCount(); ++i) {
        // Each block is 16 bytes starting on a multiple of 16 and must end inside the EEPROM: with
        // 2048 bytes the last allowed start is 2032.
        const int address = valueToLong(blocks->rowAt(i)->var(0)->data());
        QVERIFY(address >= 0 && address % 16 == 0 && address + 16 <= meter->EEPROMSize());
    }
}

void TestShippedDefinitions::resolvesMemMapNamesWithoutMessages() {
    // Collects every message box raised during the test; the last check demands none, so even the
    // failing lookups must stay silent.
    RecordingMessageBox box;
    QCOMPARE(resolveMemMapName(definitionsDir(), 258, 5, "CO2Value"),
             (MemoryLocation{"CO2Value", 16, 2, false, true}));
    QCOMPARE(resolveMemMapName(definitionsDir(), 258, 5, "TemperatureValue"),
             (MemoryLocation{"TemperatureValue", 20, 2, true, true}));
    QCOMPARE(resolveMemMapName(definitionsDir(), 258, 5, "NoSuchName"), std::nullopt);
    // An unknown map falls back to the standard file.
    QVERIFY(resolveMemMapName(definitionsDir(), 258, 42, "CO2Value"));
    // A folder without definitions yields no location and an unloaded map, not an error.
    QCOMPARE(resolveMemMapName(programDir() + "/nowhere", 258, 5, "CO2Value"), std::nullopt);
    QVERIFY(!MemoryMapLookup(programDir() + "/nowhere", 258, 5).isLoaded());
    QVERIFY(box.messages.empty());
}

QTEST_GUILESS_MAIN(TestShippedDefinitions)
#include "test_shipped_definitions.moc"

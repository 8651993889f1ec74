/*
 * Tests the meter model, which joins three definition files (the meter's own file, its type file
 * and a memory map) and answers function names with memory-map variables. Each file is built from
 * text with parseText. They are set in the order meter file, meter type, memory map, because most
 * members, setMemMap included, raise error 91 until a meter type is set. The checks run both
 * through C++ members and by name through invoke and getProperty. They compare thrown Error
 * numbers and descriptions and the QObject children the meter keeps.
 */
#include "definition_fixture.h"

#include "meter_description/mem_map.h"
#include "meter_description/mem_map_var.h"
#include "meter_description/meter.h"
#include "meter_description/meter_type.h"
#include "platform/error.h"
#include "platform/late_binding.h"

#include <QPointer>
#include <QTest>
#include <functional>

using namespace orvo;
using namespace orvo::test;
using namespace orvo::platform;

namespace {

// The meter file sets PowerMode 1 and a Disable table listing Status, so the meter answers Status
// with no variable.
const QByteArray MeterExample = "$PowerMode = 1\n"
                                "[DefTable Disable]\n"
                                "Function\n"
                                "Status\n";

// The type file holds the memory sizes, with RAMSize given in hex, and two function tables that
// map names to MemMap rows. Status has no Unit field, and Orphan names a map row that does not
// exist.
const QByteArray TypeExample = "$EEPROMSize = 2048\n"
                               "$RAMSize = &H400\n"
                               "$SetFileSize = 1024\n"
                               "[DefTable EnabledFunctions]\n"
                               "Function\tMemMapName\tUnit\n"
                               "CO2\tCO2Value\tppm\n"
                               "Status\tStatusWord\n"
                               "Orphan\tNoSuchVariable\tx\n"
                               "[DefTable EnabledBits]\n"
                               "Function\tMemMapName\tMask\n"
                               "Alarm\tStatusWord\t&H0004\n";

// The memory map puts CO2Value at address 16 and StatusWord at 18, both two bytes in RAM; only
// CO2Value is signed.
const QByteArray MemMapExample = "[DefTable MemMap]\n"
                                 "Name\tAddress\tSize\tSigned\tRam\n"
                                 "CO2Value\t&H0010\t2\t1\t1\n"
                                 "StatusWord\t&H0012\t2\t0\t1\n";

// The defaults build the full example meter, and tests replace single files to vary one part. The
// setters run in the required order, with the meter type before the memory map.
std::unique_ptr<clsMeter> makeMeter(const QByteArray& meter = MeterExample,
                                    const QByteArray& type = TypeExample,
                                    const QByteArray& memMap = MemMapExample) {
    auto m = std::make_unique<clsMeter>();
    m->setDefinitionFile(parseText(meter));
    m->setMeterType(parseText(type));
    m->setMemMap(parseText(memMap));
    return m;
}

// Returns the thrown Error's number, or 0 when f finishes without one.
int errorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

// Late binding hands a member's QVariant result back wrapped in a QVariant.
QVariant returned(const QVariant& result) {
    return result.typeId() == QMetaType::QVariant ? result.value<QVariant>() : result;
}

// Wraps one or more tab-separated rows, joined by \n, in a MemMap table with the full five-column
// head.
QByteArray mapRow(const QByteArray& fields) {
    return "[DefTable MemMap]\nName\tAddress\tSize\tSigned\tRam\n" + fields + "\n";
}

} // namespace

class TestMeter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exampleFilesAnswerByName();
    void disabledFunctionStillResolvesInItsType();
    void functionNames_data();
    void functionNames();
    void absentNumbersGiveZero();
    void badMemorySizeNamesTheTypeFile_data();
    void badMemorySizeNamesTheTypeFile();
    void addressInHexOrDecimal();
    void sizeUpTo255();
    void tablesSearchedMeterTypeMemMap();
    void getVarReadsTheFunctionRow();
    void failures_data();
    void failures();
    void membersNeedTheMeterTypeFirst();
    void variablesOutliveTheModel();
    void askingAgainAddsNothing();
};

// CheckCompatibility returns the map variable for CO2. It carries the MemMap row's address (16
// from &H0010), its flags and the type table where the function was found, and getVar reads
// further fields from that function row. Sizes come back typed, so RAMSize is 1024 from &H400.
// GetConstant hands back the stored value, so SetFileSize stays the text "1024", and a missing
// name gives false.
void TestMeter::exampleFilesAnswerByName() {
    const auto meter = makeMeter();
    const QVariant m = fromObject(meter.get());
    const QVariant co2 = invoke(m, "CheckCompatibility", {"CO2"});
    QVERIFY(isObject(co2));
    QCOMPARE(getProperty(co2, "Name"), QVariant("CO2Value"));
    QCOMPARE(getProperty(co2, "Address"), QVariant(16));
    QCOMPARE(getProperty(co2, "Size").toInt(), 2);
    QVERIFY(isFlagTrue(getProperty(co2, "Signed")));
    QVERIFY(isFlagTrue(getProperty(co2, "RAM")));
    QCOMPARE(getProperty(co2, "TableName"), QVariant("EnabledFunctions"));
    QCOMPARE(returned(invoke(co2, "getVar", {"Unit"})), QVariant("ppm"));
    QVERIFY(!isObject(invoke(m, "CheckCompatibility", {"Status"})));
    QCOMPARE(getProperty(m, "PowerMode"), QVariant(short(1)));
    QCOMPARE(getProperty(m, "RAMSize"), QVariant(1024));
    QCOMPARE(getProperty(m, "EEPROMSize"), QVariant(2048));
    QCOMPARE(returned(invoke(m, "GetConstant", {"SetFileSize"})), QVariant("1024"));
    QCOMPARE(returned(invoke(m, "GetConstant", {"Missing"})), QVariant(false));
}

// The type alone still maps Status to StatusWord once it has been given a memory map by name. Only
// through the meter, whose Disable table lists Status, does the lookup come back empty.
void TestMeter::disabledFunctionStillResolvesInItsType() {
    clsMeterType type;
    type.setDefinitionFile(parseText(TypeExample));
    const auto memMap = parseText(MemMapExample);
    invoke(&type, "MemMap", {fromObject(memMap.get())});
    const QVariant status = invoke(&type, "getMemMapVar", {"Status"});
    QCOMPARE(getProperty(status, "Name"), QVariant("StatusWord"));
    QVERIFY(!makeMeter()->checkCompatibility("Status"));
}

// A plain name is looked up in EnabledFunctions, while Table::Function picks the table. Splitting
// at the first :: leaves Alarm::X as the function in EnabledBits, and nothing matches it. An
// unknown name and a function whose map row is missing both give null rather than raising.
void TestMeter::functionNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mapName"); // empty: nothing
    QTest::addColumn<QString>("table");
    QTest::newRow("plain name") << "CO2"
                                << "CO2Value"
                                << "EnabledFunctions";
    QTest::newRow("table prefix") << "EnabledBits::Alarm"
                                  << "StatusWord"
                                  << "EnabledBits";
    QTest::newRow("split at first ::") << "EnabledBits::Alarm::X"
                                       << ""
                                       << "";
    QTest::newRow("no such function") << "Humidity"
                                      << ""
                                      << "";
    QTest::newRow("no such map row") << "Orphan"
                                     << ""
                                     << "";
}

// var must be null exactly when mapName is empty; otherwise the matched map row's name and the
// table the function was found in are both checked.
void TestMeter::functionNames() {
    QFETCH(QString, name);
    QFETCH(QString, mapName);
    QFETCH(QString, table);
    const auto var = makeMeter()->checkCompatibility(name);
    QCOMPARE(var != nullptr, !mapName.isEmpty());
    if (var) {
        QCOMPARE(var->Name(), mapName);
        QCOMPARE(var->TableName(), table);
    }
}

// With a type file that lacks the size constants and an empty memory map, PowerMode and EEPROMSize
// fall back to 0.
void TestMeter::absentNumbersGiveZero() {
    const auto meter = makeMeter("[DefTable Disable]\nFunction\n", "$Other = 1\n", "");
    QCOMPARE(meter->PowerMode(), short(0));
    QCOMPARE(meter->EEPROMSize(), 0);
    // A meter always has RAM: without a size the Type file describes none.
    QCOMPARE(errorNumber([&] { meter->RAMSize(); }), errnum::InvalidArgument);
}

// Each row pairs a type file with the description expected after its origin path. RAM must be 1 to
// 65536 and EEPROM 0 to 65536. &HFFFFFFF0 reads as -16 and &H10001 as 65537, so both fall outside.
// The message shows the stored text, or (missing).
void TestMeter::badMemorySizeNamesTheTypeFile_data() {
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("message"); // after the file's path
    const QString ram = ": $RAMSize = %1 is not a memory size (1 to 65536 bytes)";
    const QString eeprom = ": $EEPROMSize = %1 is not a memory size (0 to 65536 bytes)";
    QTest::newRow("RAM 0") << QByteArray("$RAMSize = 0\n") << ram.arg("0");
    QTest::newRow("RAM negative") << QByteArray("$RAMSize = &HFFFFFFF0\n") << ram.arg("-16");
    QTest::newRow("RAM text") << QByteArray("$RAMSize = big\n") << ram.arg("big");
    QTest::newRow("RAM too large") << QByteArray("$RAMSize = &H10001\n") << ram.arg("65537");
    QTest::newRow("RAM missing") << QByteArray("$EEPROMSize = 2048\n") << ram.arg("(missing)");
    QTest::newRow("EEPROM negative")
        << QByteArray("$RAMSize = 256\n$EEPROMSize = -1\n") << eeprom.arg("-1");
    QTest::newRow("EEPROM too large")
        << QByteArray("$RAMSize = 256\n$EEPROMSize = 70000\n") << eeprom.arg("70000");
}

// RAMSize is called first, so the EEPROM rows carry a valid RAMSize of 256 in order to reach
// EEPROMSize. Reaching QFAIL means neither call raised.
void TestMeter::badMemorySizeNamesTheTypeFile() {
    QFETCH(QByteArray, type);
    QFETCH(QString, message);
    auto file = parseText(type);
    file->setOrigin("/defs/Type258.def");
    clsMeter meter;
    meter.setMeterType(file);
    try {
        meter.RAMSize();
        meter.EEPROMSize();
        QFAIL("a size that is no memory size was taken");
    } catch (const Error& e) {
        QCOMPARE(e.description(), "/defs/Type258.def" + message);
    }
}

// &H0010 and 16 name the same address, so both variables report 16.
void TestMeter::addressInHexOrDecimal() {
    const QByteArray type = "[DefTable EnabledFunctions]\nFunction\tMemMapName\nH\tH\nD\tD\n";
    const auto meter = makeMeter(MeterExample, type, mapRow("H\t&H0010\t2\t0\t1\nD\t16\t2\t0\t1"));
    QCOMPARE(meter->checkCompatibility("H")->Address(), 16);
    QCOMPARE(meter->checkCompatibility("D")->Address(), 16);
}

// Size 255 is accepted and 256 raises. After the failed MapTableRow the variable still holds the
// earlier mapping, named Big with size 255.
void TestMeter::sizeUpTo255() {
    const auto file = parseText(mapRow("Big\t0\t255\t0\t0\nHuge\t0\t256\t0\t0"));
    const auto map = file->table(u"MemMap");
    clsMemMapVar var;
    invoke(&var, "MapTableRow", {fromObject(map->getRow("Big"))});
    QCOMPARE(var.Size(), quint8(255));
    QCOMPARE(errorNumber([&] { var.MapTableRow(map->getRow("Huge")); }), errnum::Overflow);
    QCOMPARE(var.Name(), QStringLiteral("Big"));
    QCOMPARE(var.Size(), quint8(255));
}

// Shared exists in all three files, and the meter's copy wins. T is in both the type file and the
// map, and the type's value t wins. M exists only in the map and EnabledBits only in the type, and
// both are still found. So tables are searched meter file, then type file, then memory map, and a
// name found in none gives null. getVarInTable returns a typed value, so the mask &H0004 reads as
// 4.
void TestMeter::tablesSearchedMeterTypeMemMap() {
    const QByteArray meterFile = MeterExample + "[DefTable Shared]\nFromMeter\n";
    const QByteArray typeFile =
        TypeExample + "[DefTable Shared]\nFromType\n[DefTable T]\nId\tV\nA\tt\n";
    const QByteArray mapFile =
        MemMapExample +
        "[DefTable Shared]\nFromMap\n[DefTable T]\nId\tV\nA\tm\n[DefTable M]\nId\tV\nB\tm\n";
    const auto meter = makeMeter(meterFile, typeFile, mapFile);
    // Tells which file's table was found by its head, since each Shared variant has a different
    // one.
    auto head = [&](const char* name) {
        auto* t = qobject_cast<clsDefinitionTable*>(meter->getTable(name));
        return t ? t->Head().join(',') : QString();
    };
    QCOMPARE(head("Shared"), QStringLiteral("FromMeter"));
    QCOMPARE(head("EnabledBits"), QStringLiteral("Function,MemMapName,Mask"));
    QCOMPARE(head("M"), QStringLiteral("Id,V"));
    QCOMPARE(meter->getTable("Nowhere"), nullptr);
    QCOMPARE(meter->getVarInTable("T", "A", "V"), QVariant("t"));
    QCOMPARE(meter->getVarInTable("M", "B", "V"), QVariant("m"));
    QCOMPARE(meter->getVarInTable("EnabledBits", "Alarm", "Mask"), QVariant(4));
}

// getVar reads only the function's row in the type table, not the map row. Address is a MemMap
// column, and "unit" differs in case from Unit, so both raise 91. Once the function row has its
// own Address column, that text is what comes back.
void TestMeter::getVarReadsTheFunctionRow() {
    const auto meter = makeMeter();
    const auto var = meter->checkCompatibility("CO2");
    QCOMPARE(errorNumber([&] { var->getVar("Address"); }), 91);
    QCOMPARE(errorNumber([&] { var->getVar("unit"); }), 91);
    const QByteArray type =
        "[DefTable EnabledFunctions]\nFunction\tMemMapName\tAddress\nCO2\tCO2Value\tshown\n";
    QCOMPARE(makeMeter(MeterExample, type)->checkCompatibility("CO2")->getVar("Address"),
             QVariant("shown"));
}

// Each row breaks one part the CO2 lookup needs and gives the expected Error number. Missing
// tables, columns or fields raise 91, and an address that is no number raises 13. 4294967296,
// &HFFFFFFFF (which reads as -1) and 65536 each raise 6.
void TestMeter::failures_data() {
    QTest::addColumn<QByteArray>("meter");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("memMap");
    QTest::addColumn<int>("error");
    QTest::newRow("no Disable table")
        << QByteArray("$PowerMode = 1\n") << TypeExample << MemMapExample << 91;
    QTest::newRow("no EnabledFunctions")
        << MeterExample << QByteArray("[DefTable Other]\nFunction\n") << MemMapExample << 91;
    QTest::newRow("no MemMapName column")
        << MeterExample << QByteArray("[DefTable EnabledFunctions]\nFunction\tUnit\nCO2\tppm\n")
        << MemMapExample << 91;
    QTest::newRow("no MemMap table")
        << MeterExample << TypeExample << QByteArray("[DefTable Map]\nName\n") << 91;
    QTest::newRow("map row without Ram")
        << MeterExample << TypeExample << mapRow("CO2Value\t16\t2\t0") << 91;
    QTest::newRow("address no number")
        << MeterExample << TypeExample << mapRow("CO2Value\tsixteen\t2\t0\t1") << 13;
    QTest::newRow("address beyond 32 bits")
        << MeterExample << TypeExample << mapRow("CO2Value\t4294967296\t2\t0\t1") << 6;
    // Addresses reach a meter as two bytes.
    QTest::newRow("address beyond 16 bits")
        << MeterExample << TypeExample << mapRow("CO2Value\t&HFFFFFFFF\t2\t0\t1") << 6;
    QTest::newRow("address 65536")
        << MeterExample << TypeExample << mapRow("CO2Value\t65536\t2\t0\t1") << 6;
}

// After a failed lookup the meter must have no QObject children, so no partly built variable is
// left attached to it.
void TestMeter::failures() {
    QFETCH(QByteArray, meter);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, memMap);
    QFETCH(int, error);
    const auto m = makeMeter(meter, type, memMap);
    QCOMPARE(errorNumber([&] { invoke(m.get(), "CheckCompatibility", {"CO2"}); }), error);
    QVERIFY(m->children().isEmpty());
}

// Without a meter type, getTable fails even for the meter's own Disable table until
// setDefinitionFile runs. Afterwards GetConstant, CheckCompatibility, getTable for a name not in
// the meter file, RAMSize and setMemMap still raise 91.
void TestMeter::membersNeedTheMeterTypeFirst() {
    clsMeter meter;
    QCOMPARE(errorNumber([&] { meter.getTable("Disable"); }), 91);
    meter.setDefinitionFile(parseText(MeterExample));
    QVERIFY(meter.getTable("Disable"));
    for (const char* member : {"GetConstant", "getTable", "CheckCompatibility"})
        QCOMPARE(errorNumber([&] { invoke(&meter, member, {"CO2"}); }), 91);
    QCOMPARE(errorNumber([&] { meter.RAMSize(); }), 91);
    QCOMPARE(errorNumber([&] { meter.setMemMap(parseText(MemMapExample)); }), 91);
    // A failed setDefinitionFile leaves the meter as it was.
    QCOMPARE(errorNumber([&] { meter.setDefinitionFile(parseText("$PowerMode = high\n")); }), 13);
    QCOMPARE(meter.PowerMode(), short(1));
    QVERIFY(meter.getTable("Disable"));
}

// Values returned by name and shared pointers kept in C++ stay usable after the meter is
// destroyed. The type file is replaced first, so these objects outlive even the file they were
// looked up from, and the old table still reports its 3 rows.
void TestMeter::variablesOutliveTheModel() {
    auto meter = makeMeter();
    const auto kept = meter->checkCompatibility("CO2");
    // What a plug-in keeps of a call by name: the returned values.
    const QVariant byName = invoke(meter.get(), "CheckCompatibility", {"CO2"});
    // A QPointer turns null when its object is deleted, so a non-null pointer after the reset
    // shows the variable object itself survived.
    const QPointer<QObject> borrowed = toObject(byName);
    const QVariant table = invoke(meter.get(), "getTable", {"EnabledFunctions"});
    const QVariant row = invoke(table, "getRowByIndex", {0});
    const QVariant field = invoke(row, "getVarFromName", {"Unit"});
    meter->setMeterType(parseText(TypeExample));
    meter.reset();
    QVERIFY(!borrowed.isNull());
    QCOMPARE(returned(invoke(byName, "getVar", {"Unit"})), QVariant("ppm"));
    QCOMPARE(getProperty(byName, "Address"), QVariant(16));
    QCOMPARE(getProperty(table, "RowCount"), QVariant(short(3)));
    QCOMPARE(returned(getProperty(field, "data")), QVariant("ppm"));
    QCOMPARE(kept->getVar("Unit"), QVariant("ppm"));
    QCOMPARE(kept->Address(), 16);
}

// Asking again hands out the same variable: the model does not grow, and a
// plain pointer stays valid while the model lives.
void TestMeter::askingAgainAddsNothing() {
    const auto meter = makeMeter();
    const QObject* first = toObject(invoke(meter.get(), "CheckCompatibility", {"CO2"}));
    // Counting all descendants before and after the loop shows that repeated lookups create no new
    // objects.
    const auto before = meter->findChildren<QObject*>().size();
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(toObject(invoke(meter.get(), "CheckCompatibility", {"CO2"})), first);
    QCOMPARE(meter->findChildren<QObject*>().size(), before);
    // first still points at a live child of the meter, so its Address can be read through the
    // plain pointer.
    QCOMPARE(getProperty(fromObject(const_cast<QObject*>(first)), "Address"), QVariant(16));
    // A new memory map makes new variables.
    meter->setMemMap(parseText(MemMapExample));
    QVERIFY(toObject(invoke(meter.get(), "CheckCompatibility", {"CO2"})) != nullptr);
}

QTEST_GUILESS_MAIN(TestMeter)
#include "test_meter.moc"

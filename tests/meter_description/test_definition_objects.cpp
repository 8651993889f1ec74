/*
 * Checks the definition model's value objects through Qt Test. It covers how a text field becomes
 * a typed value, how values convert to narrower integer and flag types, and how files, tables,
 * rows and fields are found, bounded, shared and reached by name through late binding. Data-driven
 * slots pair a *_data method that adds rows with a body that QFETCHes each row's columns by name,
 * so the names and types must match. Most cases build their model from text with parseText and
 * keep shared pointers to what they look up. Failures are compared as the number of the thrown
 * Error, read through errorNumber.
 */
#include "definition_fixture.h"

#include "meter_description/definition_value.h"
#include "platform/error.h"
#include "platform/late_binding.h"

#include <QTest>
#include <climits>
#include <functional>

using namespace orvo;
using namespace orvo::test;

namespace {

// Selects which conversion convert applies, so that one data table can drive all four; the
// Q_DECLARE_METATYPE below lets it serve as a QTest column type.
enum class Target { Long, Integer, Byte, Boolean };

// Dispatches to the conversion named by target; the trailing empty QVariant is reached only for a
// value outside the enum.
QVariant convert(const QVariant& value, Target target) {
    switch (target) {
    case Target::Long:
        return valueToLong(value);
    case Target::Integer:
        return valueToInteger(value);
    case Target::Byte:
        return valueToByte(value);
    case Target::Boolean:
        return valueToBoolean(value);
    }
    return {};
}

// Runs f and returns the number of the Error it throws, or 0 when it finishes normally, so a call
// that was meant to fail but succeeds shows up as 0. Exceptions of other types are not caught.
int errorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

} // namespace

// Registers Target so it can be a QTest::addColumn type and a QFETCH target; the macro has to sit
// at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Target)

class TestDefinitionObjects : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typing_data();
    void typing();
    void conversions_data();
    void conversions();
    void getValueGivesFirstOrFalse();
    void getRowComparesFirstFieldAsText_data();
    void getRowComparesFirstFieldAsText();
    void lookupsReturnTheStoredObject();
    void rowAddressesLeaveOutWhatIsNoNumber();
    void positionsOutsideRaise();
    void headIsCopiedBothWays();
    void listsStopAt32767Entries();
    void holdersKeepObjectsAlive();
    void contractByName();
};

// Each row gives the raw text, the value setData should store and whether isNumeric reports a
// number. Only upper-case &H text that fits in 32 bits becomes an int, read as two's complement:
// &H80000000 gives INT_MIN and &HFFFFFFFF gives -1, while &H8000 stays 32768 because nothing
// narrows to 16 bits. Decimal, exponent, blank-padded and lower-case &h text stays a string but
// still counts as numeric.
void TestDefinitionObjects::typing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("&H integer") << "&H400" << QVariant(1024) << true;
    QTest::newRow("&h stays text") << "&h400" << QVariant("&h400") << true;
    QTest::newRow("decimal stays text") << "2048" << QVariant("2048") << true;
    QTest::newRow("word") << "ppm" << QVariant("ppm") << false;
    QTest::newRow("&H alone") << "&H" << QVariant("&H") << false;
    QTest::newRow("&H bad digit") << "&H12G" << QVariant("&H12G") << false;
    QTest::newRow("&H8000 positive") << "&H8000" << QVariant(32768) << true;
    QTest::newRow("&HFFFF positive") << "&HFFFF" << QVariant(65535) << true;
    QTest::newRow("&H80000000 negative") << "&H80000000" << QVariant(INT_MIN) << true;
    QTest::newRow("&HFFFFFFFF") << "&HFFFFFFFF" << QVariant(-1) << true;
    QTest::newRow("&H over 32 bits") << "&H100000000" << QVariant("&H100000000") << false;
    QTest::newRow("leading zeros") << "&H0000000010" << QVariant(16) << true;
    QTest::newRow("fraction, exponent") << "-1.5e+2" << QVariant("-1.5e+2") << true;
    QTest::newRow("blanks around") << " 12 " << QVariant(" 12 ") << true;
    QTest::newRow("point alone") << "." << QVariant(".") << false;
    QTest::newRow("exponent without digits") << "1e" << QVariant("1e") << false;
    QTest::newRow("empty") << "" << QVariant("") << false;
}

// The type id is compared before the value so that a string holding the right digits cannot pass
// for the expected int. VarIsNumeric must mirror isNumeric, as -1 for true and 0 for false.
void TestDefinitionObjects::typing() {
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    QFETCH(bool, numeric);
    clsDefinitionVar var;
    var.setData(text);
    QCOMPARE(var.data().typeId(), expected.typeId());
    QCOMPARE(var.data(), expected);
    QCOMPARE(var.isNumeric(), numeric);
    QCOMPARE(var.VarIsNumeric(), numeric ? short(-1) : short(0));
}

void TestDefinitionObjects::conversions_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Target>("target");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<int>("error");
    QTest::newRow("half to even down") << QVariant("2.5") << Target::Long << QVariant(2) << 0;
    QTest::newRow("half to even up") << QVariant("3.5") << Target::Long << QVariant(4) << 0;
    QTest::newRow("negative half") << QVariant("-2.5") << Target::Long << QVariant(-2) << 0;
    QTest::newRow("above half") << QVariant("2.51") << Target::Long << QVariant(3) << 0;
    QTest::newRow("exponent") << QVariant("1e3") << Target::Long << QVariant(1000) << 0;
    QTest::newRow("&h text") << QVariant("&h10") << Target::Long << QVariant(16) << 0;
    QTest::newRow("integer") << QVariant(-7) << Target::Long << QVariant(-7) << 0;
    QTest::newRow("false is 0") << QVariant(false) << Target::Long << QVariant(0) << 0;
    QTest::newRow("word") << QVariant("ppm") << Target::Long << QVariant() << 13;
    QTest::newRow("beyond 32 bits") << QVariant("3000000000") << Target::Long << QVariant() << 6;
    QTest::newRow("huge exponent") << QVariant("1e400") << Target::Long << QVariant() << 6;
    QTest::newRow("int16 max") << QVariant("32767") << Target::Integer << QVariant(short(32767))
                               << 0;
    QTest::newRow("int16 over") << QVariant("32768") << Target::Integer << QVariant() << 6;
    QTest::newRow("size 255") << QVariant("255") << Target::Byte << QVariant(uchar(255)) << 0;
    QTest::newRow("size 256") << QVariant("256") << Target::Byte << QVariant() << 6;
    QTest::newRow("size -1") << QVariant("-1") << Target::Byte << QVariant() << 6;
    QTest::newRow("size 255.5") << QVariant("255.5") << Target::Byte << QVariant() << 6;
    QTest::newRow("bool 0") << QVariant("0") << Target::Boolean << QVariant(false) << 0;
    QTest::newRow("bool 1") << QVariant("1") << Target::Boolean << QVariant(true) << 0;
    QTest::newRow("bool -1") << QVariant("-1") << Target::Boolean << QVariant(true) << 0;
    QTest::newRow("bool word") << QVariant("yes") << Target::Boolean << QVariant() << 13;
}

// Rows with a nonzero error only check the thrown number and then return, since their expected
// value is an empty QVariant.
void TestDefinitionObjects::conversions() {
    QFETCH(QVariant, value);
    QFETCH(Target, target);
    QFETCH(QVariant, expected);
    QFETCH(int, error);
    if (error) {
        QCOMPARE(errorNumber([&] { convert(value, target); }), error);
        return;
    }
    QCOMPARE(convert(value, target), expected);
}

// When a name is defined twice, the first definition wins. The lookup is case-sensitive, so "a"
// misses. A miss comes back as a bool false rather than an invalid QVariant, and it converts to
// Long 0.
void TestDefinitionObjects::getValueGivesFirstOrFalse() {
    const auto file = parseText("$A = first\n$A = second\n");
    QCOMPARE(file->getValue("A"), QVariant("first"));
    const QVariant miss = file->getValue("a");
    QCOMPARE(miss.typeId(), QMetaType::Bool);
    QCOMPARE(miss.toBool(), false);
    QCOMPARE(valueToLong(miss), 0);
}

void TestDefinitionObjects::getRowComparesFirstFieldAsText_data() {
    // Rows kept as lines by the loader and rows built at once must agree.
    QTest::addColumn<bool>("fromLines");
    QTest::newRow("loaded rows") << true;
    QTest::newRow("built rows") << false;
}

// Rows are matched on their first field after the same typing as setData. "&H10" is stored as 16,
// so the key "16" finds the row and the original text "&H10" does not. Among duplicate keys the
// first row is returned, and matching is case-sensitive.
void TestDefinitionObjects::getRowComparesFirstFieldAsText() {
    QFETCH(bool, fromLines);
    std::shared_ptr<clsDefinitionTable> table;
    if (fromLines) {
        table =
            parseText("[DefTable T]\nId\tV\n&H10\tsixteen\nCO2\tfirst\nCO2\tsecond\n")->table(u"T");
    } else {
        table = std::make_shared<clsDefinitionTable>();
        table->setHead({"Id", "V"});
        table->AddRowFromStr({"&H10", "sixteen"});
        table->AddRowFromStr({"CO2", "first"});
        table->AddRowFromStr({"CO2", "second"});
    }
    QVERIFY(table);
    QVERIFY(table->row(u"16"));
    QCOMPARE(table->row(u"16")->var(1)->data(), QVariant("sixteen"));
    QVERIFY(!table->row(u"&H10"));
    QCOMPARE(table->row(u"CO2")->var(1)->data(), QVariant("first"));
    QVERIFY(!table->row(u"co2"));
}

void TestDefinitionObjects::lookupsReturnTheStoredObject() {
    // Shares are held, so that a fresh object cannot reuse a freed address.
    const auto file = parseText("$V = 1\n[DefTable T]\nId\tUnit\nCO2\tppm\nT\tC\n");
    // table() and row() hand out shared pointers, while getTable, getRowByIndex and getVarFromName
    // return raw pointers; the comparisons require both kinds to point at the same object.
    const auto table = file->table(u"T");
    QCOMPARE(file->getTable("T"), table.get());
    const auto row = table->row(u"T");
    QVERIFY(row);
    QCOMPARE(table->row(u"T"), row);
    // Both indexed row accessors count from 0. The rows are CO2 then T, so index 1 is T.
    QCOMPARE(table->rowAt(1), row);
    QCOMPARE(table->getRowByIndex(1), row.get());
    const auto unit = row->varFromName(u"Unit");
    // var(1) is the second column, Unit, after Id at 0.
    QCOMPARE(row->var(1), unit);
    QCOMPARE(row->getVarFromName("Unit"), unit.get());
    QCOMPARE(unit->Name(), QStringLiteral("Unit"));
}

// A backup's address table: a row that holds no whole number is no address,
// not address 0.
void TestDefinitionObjects::rowAddressesLeaveOutWhatIsNoNumber() {
    const auto file =
        parseText("[DefTable A]\nAddress\n&H10\n32\nnone\n99999999999\n48.4\n")->table(u"A");
    QVERIFY(file);
    // &H10 gives 16 and 32 is kept. "none" and 99999999999, which is too wide for 32 bits, are
    // dropped. 48.4 still yields 48.
    QCOMPARE(file->rowAddresses(), (QList<qint32>{16, 32, 48}));
}

// An empty table returns null for index 0 rather than raising, but raises for index 1. On the
// one-row table, 1 and -1 both raise. getVar on a two-field row raises for 2, while a
// default-built row returns null for 0.
void TestDefinitionObjects::positionsOutsideRaise() {
    const auto file = parseText("[DefTable Empty]\nId\n[DefTable T]\nId\tV\nA\t1\n");
    const auto empty = file->table(u"Empty");
    const auto table = file->table(u"T");
    QCOMPARE(empty->getRowByIndex(0), nullptr);
    QCOMPARE(errorNumber([&] { empty->getRowByIndex(1); }), errnum::SubscriptOutOfRange);
    QCOMPARE(errorNumber([&] { table->getRowByIndex(1); }), errnum::SubscriptOutOfRange);
    QCOMPARE(errorNumber([&] { table->getRowByIndex(-1); }), errnum::SubscriptOutOfRange);
    const auto row = table->rowAt(0);
    QCOMPARE(errorNumber([&] { row->getVar(2); }), errnum::SubscriptOutOfRange);
    clsDefinitionTableRow emptyRow;
    QCOMPARE(emptyRow.getVar(0), nullptr);
}

// setHead stores its own copy and Head returns a copy, so editing either list afterwards leaves
// the stored head unchanged. A table section whose next line is a $ variable gets an empty head
// instead of taking that line as its columns.
void TestDefinitionObjects::headIsCopiedBothWays() {
    clsDefinitionTable table;
    QStringList head{"Function", "Unit"};
    table.setHead(head);
    head[0] = "Changed";
    QStringList got = table.Head();
    got[1] = "Changed";
    QCOMPARE(table.Head(), (QStringList{"Function", "Unit"}));
    const auto file = parseText("[DefTable T]\n$X = 1\n");
    QCOMPARE(file->table(u"T")->Head(), QStringList());
}

// Both loops fill a list to MaxDefinitionEntries. One more entry then raises Overflow, and the
// count stays at 32767, the largest value a short holds. The table and the file's variable list
// share the same limit.
void TestDefinitionObjects::listsStopAt32767Entries() {
    clsDefinitionTable table;
    table.setHead({"Id"});
    for (int i = 0; i < MaxDefinitionEntries; ++i)
        table.addRowFromLine(QString::number(i));
    QCOMPARE(errorNumber([&] { table.AddRowFromStr({"x"}); }), errnum::Overflow);
    QCOMPARE(table.RowCount(), short(32767));

    clsDefinitionFile file;
    for (int i = 0; i < MaxDefinitionEntries; ++i)
        file.addVar(std::make_shared<clsDefinitionVar>(QString::number(i), u"v"));
    QCOMPARE(errorNumber([&] { file.addVar(std::make_shared<clsDefinitionVar>()); }),
             errnum::Overflow);
    QCOMPARE(file.variables().size(), size_t(32767));
}

// Rows and variables are shared objects. After the last pointer to the file is reset, a row and a
// variable taken from it still read their data.
void TestDefinitionObjects::holdersKeepObjectsAlive() {
    auto file = parseText("$V = kept\n[DefTable T]\nId\tUnit\nCO2\tppm\n");
    const auto row = file->table(u"T")->row(u"CO2");
    const auto var = file->variables().front();
    file.reset();
    QCOMPARE(row->varFromName(u"Unit")->data(), QVariant("ppm"));
    QCOMPARE(var->data(), QVariant("kept"));
}

// Drives the model the way a plug-in would, by member name through the late-binding helpers.
// Member names match regardless of case (GETTABLE, rowcount), counts come back as short, and
// VarIsNumeric is read as a flag.
void TestDefinitionObjects::contractByName() {
    using namespace orvo::platform;
    const auto file = parseText("[DefTable T]\nId\tUnit\nCO2\tppm\n");
    const QVariant table = invoke(file.get(), "GETTABLE", {"T"});
    QCOMPARE(getProperty(table, "rowcount"), QVariant(short(1)));
    const QVariant row = invoke(table, "getRow", {"CO2"});
    const QVariant unit = invoke(row, "getVarFromName", {"Unit"});
    QCOMPARE(getProperty(unit, "data"), QVariant("ppm"));
    QVERIFY(!isFlagTrue(getProperty(unit, "VarIsNumeric")));

    // A row built by name keeps only the fields its head names.
    invoke(table, "AddRowFromStr", {QStringList{"T", "C", "surplus"}});
    // Index 1 is the row just added; its third value "surplus" was dropped, leaving VarCount 2.
    QCOMPARE(getProperty(invoke(table, "getRowByIndex", {1}), "VarCount"), QVariant(short(2)));

    // Objects handed in must be shared objects of the model; a foreign or
    // missing one is refused and nothing is added.
    clsDefinitionVar onStack;
    QCOMPARE(errorNumber([&] { invoke(file.get(), "AddVar", {fromObject(&onStack)}); }),
             errnum::TypeMismatch);
    QCOMPARE(errorNumber([&] { invoke(file.get(), "AddTable", {fromObject(nullptr)}); }),
             errnum::ObjectRequired);
    // The table already in the file is added a second time, giving two entries. The refused AddVar
    // left the variable list empty.
    invoke(file.get(), "AddTable", {table});
    QCOMPARE(file->tables().size(), size_t(2));
    QVERIFY(file->variables().empty());
}

// Runs the slots without a GUI application object; the moc include supplies the Q_OBJECT code for
// the class declared in this .cpp.
QTEST_GUILESS_MAIN(TestDefinitionObjects)
#include "test_definition_objects.moc"

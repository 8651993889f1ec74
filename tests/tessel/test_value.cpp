// Tessel's clsValue driven through its registered library, as the host drives
// it: qualification against the meter, page registration and the label text.
#include "tessel_fixture.h"

#include "platform/error.h"

#include <QLocale>
#include <QTest>

using namespace orvo;
using namespace orvo::test;

namespace {

// Columns of an EnabledFunctions row that shows the raw value unchanged in ppm: not hex, plus 0,
// times 1, divided by 1, read every 500; changes replaces or adds columns by name.
QVariantMap functionColumns(const QVariantMap& changes = {}) {
    QVariantMap columns{{"Unit", "ppm"}, {"Hex", "0"},  {"Update", "500"},
                        {"Add", "0"},    {"Mult", "1"}, {"Div", "1"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        columns[it.key()] = it.value();
    return columns;
}

QVariantMap bitColumns() {
    // Columns of an EnabledBits row: bit mask 4 chooses between the 0String and 1String text.
    return {{"Mask", 4}, {"0String", "Off"}, {"1String", "On"}, {"Update", "1000"}};
}

} // namespace

class TestValue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixes the C locale so labels use a decimal point, whatever the machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void display_data();
    void display();
    void decimalSeparatorIsTheUsers();
    void registersEveryPageOfTheVariable_data();
    void registersEveryPageOfTheVariable();
    void refusesWhatItCannotServe_data();
    void refusesWhatItCannotServe();
    void failedReadShowsDashAndAsksAgainOnlyForOneShot_data();
    void failedReadShowsDashAndAsksAgainOnlyForOneShot();
    void errorsStayInTheLabelAndTheCycleGoesOn();
    void addressTypeMeansRamOnlyInCapitals();
    void createMask_data();
    void createMask();
    void contractMembers();
};

// Each row gives the variable's table, size and sign, its columns, the bytes the router returns
// and the expected label.
void TestValue::display_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("label");

    const QString fn = "EnabledFunctions";
    QTest::newRow("size 1 signed FF")
        << fn << 1 << true << functionColumns() << QByteArray("\xFF") << "-1 ppm";
    // Bytes are read most significant first: 01 90 is 400, and 400 divided by 10 gives 40.
    QTest::newRow("01 90 div 10") << fn << 2 << false << functionColumns({{"Div", "10"}})
                                  << QByteArray("\x01\x90") << "40 ppm";
    QTest::newRow("hex 0A FF") << fn << 2 << false << functionColumns({{"Hex", "1"}})
                               << QByteArray("\x0A\xFF") << "0AFF";
    // Hex output prints two digits per byte, leading zeros included, and a Hex column of True
    // counts like 1.
    QTest::newRow("hex keeps every byte") << fn << 4 << false << functionColumns({{"Hex", "True"}})
                                          << QByteArray("\x80\x00\x01\xFF", 4) << "800001FF";
    // 6 AND mask 4 is nonzero, so the 1String text is shown; 3 AND 4 is zero, giving the 0String
    // text.
    QTest::newRow("bit mode mask 4 value 6")
        << "EnabledBits" << 1 << false << bitColumns() << QByteArray("\x06") << "On";
    QTest::newRow("bit mode mask 4 value 3")
        << "EnabledBits" << 1 << false << bitColumns() << QByteArray("\x03") << "Off";
    // 08 67 is 2151, and 2151 / 100 gives 21.51.
    QTest::newRow("signed temperature, div 100") << fn << 2 << true
                                                 << functionColumns({{"Unit", "\xB0"
                                                                              "C"},
                                                                     {"Div", "100"}})
                                                 << QByteArray("\x08\x67")
                                                 << "21.51 \xB0"
                                                    "C";
    // FF 38 signed is -200, and -200 / 100 gives -2 with no decimals.
    QTest::newRow("negative temperature") << fn << 2 << true
                                          << functionColumns({{"Unit", "\xB0"
                                                                       "C"},
                                                              {"Div", "100"}})
                                          << QByteArray("\xFF\x38")
                                          << "-2 \xB0"
                                             "C";
    // 5 * 3 / 2 + 1 gives 8.5.
    QTest::newRow("mult, div and add")
        << fn << 1 << false << functionColumns({{"Mult", 3}, {"Div", "2"}, {"Add", "1"}})
        << QByteArray("\x05") << "8.5 ppm";
    QTest::newRow("15 significant digits") << fn << 1 << false << functionColumns({{"Div", "3"}})
                                           << QByteArray("\x01") << "0.333333333333333 ppm";
    QTest::newRow("unsigned at the sign boundary")
        << fn << 1 << false << functionColumns() << QByteArray("\x80") << "128 ppm";
    // The most negative value of each size stays negative.
    const QVariantMap temperature = functionColumns({{"Unit", "degC"}, {"Div", "100"}});
    // Signed, 80 is -128, while the unsigned row above reads it as 128.
    QTest::newRow("signed one byte 80")
        << fn << 1 << true << functionColumns() << QByteArray("\x80") << "-128 ppm";
    QTest::newRow("signed one byte 7F")
        << fn << 1 << true << functionColumns() << QByteArray("\x7F") << "127 ppm";
    // 80 00 signed is -32768, shown as -327.68; 7F FF is 32767, shown as 327.67.
    QTest::newRow("signed 80 00, temperature")
        << fn << 2 << true << temperature << QByteArray("\x80\x00", 2) << "-327.68 degC";
    QTest::newRow("signed 7F FF, temperature")
        << fn << 2 << true << temperature << QByteArray("\x7F\xFF") << "327.67 degC";
    // Whole-number columns round half to even: 4, 2 and -2, so 10 * 4 / 2 - 2.
    QTest::newRow("whole-number columns round half to even")
        << fn << 1 << false << functionColumns({{"Mult", "3.5"}, {"Div", "2.5"}, {"Add", "-2.5"}})
        << QByteArray("\x0A") << "18 ppm";
    // FF FF FF FE as a signed four-byte value is -2.
    QTest::newRow("signed four bytes")
        << fn << 4 << true << functionColumns() << QByteArray("\xFF\xFF\xFF\xFE") << "-2 ppm";
    // A four-byte value above 7FFFFFFF shows Overflow even when unsigned, as do five bytes and
    // 7FFFFFFF times 2.
    QTest::newRow("unsigned four bytes above 7FFFFFFF")
        << fn << 4 << false << functionColumns() << QByteArray("\x80\x00\x00\x00", 4) << "Overflow";
    QTest::newRow("more than four bytes") << fn << 5 << false << functionColumns()
                                          << QByteArray("\x00\x00\x00\x00\x01", 5) << "Overflow";
    QTest::newRow("value x mult overflows") << fn << 4 << false << functionColumns({{"Mult", "2"}})
                                            << QByteArray("\x7F\xFF\xFF\xFF") << "Overflow";
    // Div 0 is reported in the label rather than raised.
    QTest::newRow("div 0") << fn << 1 << false << functionColumns({{"Div", "0"}})
                           << QByteArray("\x01") << "Division by zero";
}

// Builds variable CO2 from the row, qualifies it against the meter, then reads once and compares
// the label.
void TestValue::display() {
    QFETCH(QString, table);
    QFETCH(int, size);
    QFETCH(bool, isSigned);
    QFETCH(QVariantMap, columns);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, label);
    TesselFixture t;
    FakeVariable* var = t.meter.add("CO2");
    var->tableName = table;
    var->size = static_cast<quint8>(size);
    // Signed is a short where true is -1.
    var->isSigned = isSigned ? -1 : 0;
    var->columns = columns;
    // setMeterSpec returns -1 when it accepts the variable, and the label reads - until the first
    // read.
    QCOMPARE(t.setMeterSpec().toInt(), -1);
    QCOMPARE(t.label(), "-");
    QCOMPARE(t.showBytes(bytes), label);
}

void TestValue::decimalSeparatorIsTheUsers() {
    TesselFixture t;
    FakeVariable* var = t.meter.add("CO2");
    var->size = 2;
    var->columns = functionColumns({{"Div", "4"}});
    t.setMeterSpec();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 30001 / 4 is 7500.25; the default locale is restored before comparing, so that a failure
    // still leaves later tests in the C locale.
    const QString text = t.showBytes(QByteArray("\x75\x31")); // 30001 / 4
    QLocale::setDefault(QLocale::c());
    QCOMPARE(text, "7500,25 ppm"); // no thousands separator
}

void TestValue::registersEveryPageOfTheVariable_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("size");
    QTest::addColumn<short>("ram");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QList<qint32>>("pages");

    // The rows fit pages of 16 bytes: 15 to 17 spans pages 0 and 1, 47 lies in page 2, and 16 to
    // 17 and 30 to 31 stay in page 1.
    QTest::newRow("3 bytes at 15: pages 0 and 1")
        << 15 << 3 << short(-1) << "500" << QList<qint32>{0, 1};
    QTest::newRow("EEPROM page 2") << 47 << 1 << short(0) << "0" << QList<qint32>{2};
    QTest::newRow("first byte of a page") << 16 << 2 << short(-1) << "2000" << QList<qint32>{1};
    QTest::newRow("last bytes of a page") << 30 << 2 << short(-1) << "500" << QList<qint32>{1};
}

// A variable across a page boundary is read whole from every page it covers,
// so that half of it is never older than the other half.
void TestValue::registersEveryPageOfTheVariable() {
    QFETCH(int, address);
    QFETCH(int, size);
    QFETCH(short, ram);
    QFETCH(QString, update);
    QFETCH(QList<qint32>, pages);
    TesselFixture t;
    FakeVariable* var = t.meter.add("CO2");
    var->address = address;
    var->size = static_cast<quint8>(size);
    var->ram = ram;
    var->columns = functionColumns({{"Update", update}});
    QCOMPARE(t.setMeterSpec().toInt(), -1);
    // The meter is asked exactly once, for the AddressName given to the fixture.
    QCOMPARE(t.meter.asked, QStringList{"CO2"});
    QList<qint32> registered;
    for (const Registration& r : t.router.registrations) {
        registered << r.page;
        // Each registration carries RAM as true for any nonzero ram, the plug-in itself as caller
        // and the Update column as frequency.
        QCOMPARE(r.ram, ram != 0);
        QCOMPARE(r.caller, t.value.get());
        QCOMPARE(r.freq, update.toInt());
    }
    QCOMPARE(registered, pages);
    // The whole variable is read, from its first address.
    t.showBytes(QByteArray(size, '\x01'));
    // Only the first read is checked: it starts at the variable's own address, not at a page
    // start, and asks for all of its bytes.
    QCOMPARE(t.router.reads.front().page, address);
    QCOMPARE(t.router.reads.front().freq, size);
    QCOMPARE(t.router.reads.front().ram, ram != 0);
}

void TestValue::refusesWhatItCannotServe_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<bool>("raises");

    // No variable is added, so the meter answers null and setMeterSpec returns 0 without raising.
    QTest::newRow("not supported by the meter") << QString() << QVariantMap() << false;
    // The Constants table is declined with 0 rather than raised.
    QTest::newRow("another table") << "Constants" << functionColumns() << false;
    // A missing column makes getVar raise, and that Error passes through setMeterSpec.
    QTest::newRow("function row without Div")
        << "EnabledFunctions"
        << QVariantMap{{"Unit", "ppm"}, {"Hex", "0"}, {"Update", "0"}, {"Add", "0"}, {"Mult", "1"}}
        << true;
    QTest::newRow("bit row without 1String")
        << "EnabledBits" << QVariantMap{{"Mask", 1}, {"0String", "Off"}} << true;
    QTest::newRow("update that is no number")
        << "EnabledFunctions" << functionColumns({{"Update", "often"}}) << true;
}

void TestValue::refusesWhatItCannotServe() {
    QFETCH(QString, table);
    QFETCH(QVariantMap, columns);
    QFETCH(bool, raises);
    TesselFixture t;
    if (!table.isEmpty()) {
        FakeVariable* var = t.meter.add("CO2");
        var->tableName = table;
        var->columns = columns;
    }
    if (raises)
        QVERIFY_THROWS_EXCEPTION(Error, t.setMeterSpec());
    else
        QCOMPARE(t.setMeterSpec().toInt(), 0);
    // Neither a refusal nor an error registers any page.
    QVERIFY(t.router.registrations.isEmpty());
}

void TestValue::failedReadShowsDashAndAsksAgainOnlyForOneShot_data() {
    QTest::addColumn<QString>("update");
    QTest::addColumn<int>("registrations");
    // Update 0 reads once, so after a failed read the plug-in registers again; a periodic read is
    // left to its schedule and keeps its one registration.
    QTest::newRow("one-shot: one more read") << "0" << 2;
    QTest::newRow("periodic: the schedule reads again") << "500" << 1;
}

void TestValue::failedReadShowsDashAndAsksAgainOnlyForOneShot() {
    QFETCH(QString, update);
    QFETCH(int, registrations);
    TesselFixture t;
    t.meter.add("CO2")->columns = functionColumns({{"Update", update}});
    t.setMeterSpec();
    // 2A is 42; this first read succeeds, so the next one shows the label falling back to - on
    // failure.
    QCOMPARE(t.showBytes("\x2A"), "42 ppm");
    t.router.failReads = true;
    QCOMPARE(t.showBytes("\x2A"), "-");
    QCOMPARE(t.router.registrations.size(), registrations);
    // The last registration, whichever it is, must keep the Update frequency and the plug-in as
    // caller.
    const Registration again = t.router.registrations.back();
    QCOMPARE(again.freq, update.toInt());
    QCOMPARE(again.caller, t.value.get());
}

void TestValue::errorsStayInTheLabelAndTheCycleGoesOn() {
    TesselFixture t;
    t.meter.add("CO2")->columns = functionColumns();
    t.setMeterSpec();
    // Five bytes overflow, yet the next read of 07 shows 7 ppm, so an error does not stop later
    // updates.
    QCOMPARE(t.showBytes(QByteArray(5, '\x01')), "Overflow");
    QCOMPARE(t.showBytes("\x07"), "7 ppm");
    // Without a router the read cannot be made: said in the label, not raised.
    t.put("Connection", platform::fromObject(nullptr));
    t.call("UpdateValue", {QVariant::fromValue(QList<qint32>{0}), QVariant(short(-1))});
    // The label's text is printed on failure; only its start is fixed.
    QVERIFY2(t.label().startsWith("Object required"), qPrintable(t.label()));
}

// Without setMeterSpec, each UpdateValue still reads; lower-case ram gives a non-RAM read and RAM
// a RAM read.
void TestValue::addressTypeMeansRamOnlyInCapitals() {
    TesselFixture t;
    t.put("AddressType", "ram");
    t.showBytes("\x01");
    t.put("AddressType", "RAM");
    t.showBytes("\x01");
    QCOMPARE(t.router.reads.size(), 2);
    QCOMPARE(t.router.reads[0].ram, false);
    QCOMPARE(t.router.reads[1].ram, true);
}

void TestValue::createMask_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<qint32>("mask");
    // The mask has 8 bits set per byte of size; at 4 bytes all 32 bits are set, which as qint32 is
    // -1.
    QTest::newRow("1") << 1 << 0xFF;
    QTest::newRow("2") << 2 << 0xFFFF;
    QTest::newRow("3") << 3 << 0xFFFFFF;
    QTest::newRow("4: every bit") << 4 << -1;
}

void TestValue::createMask() {
    QFETCH(int, size);
    QFETCH(qint32, mask);
    TesselFixture t;
    QCOMPARE(t.call("CreateMask", {size}).toInt(), mask);
    // Sizes 0 and 5, on either side of the accepted range, raise Error.
    QVERIFY_THROWS_EXCEPTION(Error, t.call("CreateMask", {0}));
    QVERIFY_THROWS_EXCEPTION(Error, t.call("CreateMask", {5}));
}

namespace {
// Host window list: addMe keeps the plug-in it is given and answers index 7, which WindowIndex
// must then report.
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE qint16 addMe(QObject* plugin) {
        added = plugin;
        return 7;
    }
    QObject* added = nullptr;
};
} // namespace

void TestValue::contractMembers() {
    TesselFixture t;
    // VersionName and VersionId are fixed strings the plug-in reports.
    QCOMPARE(t.call("VersionName").toString(), "Tessel");
    QCOMPARE(t.call("VersionId").toString(), "2009-02-24");
    WindowRegistry registry;
    // Setting WindowHandler makes the plug-in call addMe with itself at once.
    t.put("WindowHandler", platform::fromObject(&registry));
    QCOMPARE(registry.added, t.value.get());
    QCOMPARE(t.call("WindowIndex").toInt(), 7);
    QCOMPARE(platform::toObject(t.call("WindowHandler")), &registry);
    t.put("TabName", "Measurement");
    QCOMPARE(t.call("TabName").toString(), "Measurement");
    // Connection returns the router the fixture set in its constructor.
    QCOMPARE(platform::toObject(t.call("Connection")), &t.router);
}

QTEST_MAIN(TestValue)
#include "test_value.moc"

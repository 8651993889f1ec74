// Every plug-in on a variable across a page boundary, through the real router
// and the simulated meter: it is read from both pages, so a change in either
// half is shown in the next cycles, never half of it from an older read.
#include "stylus/meter_bench.h"
#include "tessel/tessel_fakes.h"

#include <QTest>
#include <memory>

using namespace orvo;
using test::MeterBench;

class TestPageSpan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void aVariableAcrossTwoPagesIsShownWhole_data();
    void aVariableAcrossTwoPagesIsShownWhole();
};

void TestPageSpan::aVariableAcrossTwoPagesIsShownWhole_data() {
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QString>("label"); // where the plug-in shows the value
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("Tessel") << "Tessel.clsValue"
                            << "lblValue"
                            << "400 ppm"
                            << "500 ppm";
    QTest::newRow("Stylus") << "Stylus.clsSetting"
                            << "lblValue"
                            << "400 ppm"
                            << "500 ppm";
    QTest::newRow("Kymo") << "Kymo.clsTrend"
                          << "lblSeries0"
                          << "Span: 400 ppm"
                          << "Span: 500 ppm";
}

void TestPageSpan::aVariableAcrossTwoPagesIsShownWhole() {
    QFETCH(QString, progId);
    QFETCH(QString, label);
    QFETCH(QString, before);
    QFETCH(QString, after);
    MeterBench b;
    b.connect({}); // nothing else reads these pages
    b.meter->poke(true, 0x3F, QByteArray::fromHex("0190"));
    test::FakeMeter meter;
    test::FakeVariable* v = meter.add("Span");
    v->address = 0x3F; // the last byte of page 3 and the first of page 4
    v->size = 2;
    v->columns = {{"Unit", "ppm"}, {"Hex", "0"},  {"Update", "500"},
                  {"Add", "0"},    {"Mult", "1"}, {"Div", "1"}};
    int spec = 0;
    const std::unique_ptr<QObject> plugin = b.attach(progId, "Span", &meter, spec);
    QVERIFY(plugin);
    QCOMPARE(spec, -1);
    QWidget* window = MeterBench::frame(plugin.get());
    const auto shown = [window, &label] { return window->findChild<QLabel*>(label)->text(); };
    b.cycles(2); // read, then shown
    QVERIFY2(shown().startsWith(before), qPrintable(shown()));
    b.meter->poke(true, 0x40, QByteArray::fromHex("F4")); // the second page only
    b.cycles(2);
    QVERIFY2(shown().startsWith(after), qPrintable(shown()));
    platform::invoke(plugin.get(), "KillMe");
}

QTEST_MAIN(TestPageSpan)
#include "test_page_span.moc"

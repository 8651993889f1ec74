/*
 * These tests check how the router turns registered pages into read requests on the simulated
 * meter. Neighbouring pages of one memory are joined into runs of at most 15 pages, and one cycle
 * reads at most 25 pages. Periodic pages are read in their own phase, apart from one-shot pages. A
 * run that fails is read again page by page, and a refused long read is remembered until the next
 * connection. Each test drives CycleFixture through UpdateMemoryEvent, readBackPages or readPages.
 * It then compares wire(), which gives one entry per request, and requests(), which gives one
 * entry per page, with the expected lists.
 */
#include "cycle_fixture.h"

#include <QTest>

using namespace orvo;
using orvo::test::CycleFixture;
using Fault = SimulatedMeter::Fault;

namespace orvo::test {

// Registrations, then what each cycle puts on the wire ("E1-3": EEPROM pages 1
// to 3 in one request) and what the registrants hear at the start of the next.
struct Pattern {
    // It runs on a fresh fixture before the first cycle and makes all of the registrations.
    std::function<void(CycleFixture&)> setup;
    // There is one list per cycle, and each entry is one request. An empty list means that cycle
    // asks the meter for nothing.
    QList<QStringList> wire;
    // The index is the same as the cycle index in wire. If this list is shorter than wire, the
    // journal of the later cycles is not checked.
    QList<QStringList> heard = {};
};

} // namespace orvo::test

// QTest columns and QFETCH can only carry Pattern once it is a registered metatype.
Q_DECLARE_METATYPE(orvo::test::Pattern)

using orvo::test::Pattern;

namespace {

// These name the memory argument of reg and of the helpers below: true selects RAM and false
// selects EEPROM.
constexpr bool Ram = true;
constexpr bool Eeprom = false;

// Each page is registered for "A" at interval 500. The expected wires treat that interval as due
// in every cycle.
void everyCycle(CycleFixture& f, bool ram, std::initializer_list<int> pages) {
    for (const int p : pages)
        f.reg(p, ram, "A", 500);
}

// This registers pages first to first + count - 1. A freq of 0 makes them one-shot pages, which
// are read once and then dropped.
void range(CycleFixture& f, bool ram, int first, int count, qint32 freq) {
    for (int p = first; p < first + count; ++p)
        f.reg(p, ram, "A", freq);
}

// For example, told({3, 1, 2}) gives "A:UpdateValue(3,1,2)", so the page order in the call is the
// order the journal must show.
QString told(std::initializer_list<int> pages) {
    QStringList numbers;
    for (const int p : pages)
        numbers << QString::number(p);
    return "A:UpdateValue(" + numbers.join(',') + ')';
}

// This counts log lines that begin with "Retry: ". It is the tests' only measure of how many extra
// attempts were made.
QStringList retryLines(CycleFixture& f) {
    return f.logMessages().filter(QRegularExpression("^Retry: "));
}

} // namespace

class TestPageRuns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestsOnTheWire_data();
    void requestsOnTheWire();
    void aFailedRunIsReadPageByPage_data();
    void aFailedRunIsReadPageByPage();
    void aMeterThatRefusesLongReads_data();
    void aMeterThatRefusesLongReads();
    void readBackAndBulkReadsGoInRuns();
};

void TestPageRuns::requestsOnTheWire_data() {
    QTest::addColumn<Pattern>("pattern");
    using F = CycleFixture;

    // A single RAM page appears as "R1", with no range.
    QTest::newRow("one page") << Pattern{[](F& f) { everyCycle(f, Ram, {1}); }, {{"R1"}}};
    QTest::newRow("three contiguous pages") << Pattern{[](F& f) {
                                                           everyCycle(f, Eeprom, {1, 2, 3});
                                                       },
                                                       {{"E1-3"}}};
    // Told in the order registered, as before.
    QTest::newRow("registered out of order") << Pattern{[](F& f) {
                                                            // The first cycle reads the pages and the journal is
                                                            // still empty. The registrant is told at the start
                                                            // of the second cycle, in registration order and not
                                                            // page order.
                                                            everyCycle(f, Eeprom, {3, 1, 2});
                                                        },
                                                        {{"E1-3"}, {"E1-3"}},
                                                        {{}, {told({3, 1, 2})}}};
    QTest::newRow("a gap splits the run") << Pattern{[](F& f) {
                                                         everyCycle(f, Eeprom, {1, 2, 4});
                                                     },
                                                     {{"E1-2", "E4"}}};
    QTest::newRow("the same pages of both memories, read as first met") << Pattern{
        [](F& f) {
            // RAM page 1 is registered first, so the RAM run comes first. RAM page 2 joins it as
            // R1-2 even though it was registered after the EEPROM pages.
            everyCycle(f, Ram, {1}), everyCycle(f, Eeprom, {1, 2}), everyCycle(f, Ram, {2});
        },
        {{"R1-2", "E1-2"}},
        {}};
    // Fifteen pages is the longest run, so pages 0 to 19 are split into E0-14 and E15-19.
    QTest::newRow("20 contiguous pages: 15 and 5")
        << Pattern{[](F& f) { range(f, Eeprom, 0, 20, 500); }, {{"E0-14", "E15-19"}}};
    QTest::newRow("a page not due parts its neighbours")
        << Pattern{[](F& f) {
                       // Page 2's interval of 1000 makes it due only every other cycle. When it is
                       // due, it joins its neighbours into E1-3; when it is not, it splits them
                       // into E1 and E3.
                       f.reg(1, Eeprom, "A", 500), f.reg(2, Eeprom, "A", 1000),
                           f.reg(3, Eeprom, "A", 500);
                   },
                   {{"E1", "E3"}, {"E1-3"}, {"E1", "E3"}},
                   {{}, {told({1, 3})}, {told({1, 2, 3})}}};
    QTest::newRow("periodic and one-shot pages are read in their own phases")
        << Pattern{[](F& f) { everyCycle(f, Eeprom, {1}), f.reg(2, Eeprom, "A", 0); },
                   {{"E1", "E2"}, {"E1"}},
                   {{}, {told({1, 2})}}};
    // Only 25 pages fit in a cycle. The first cycle reads 15 + 10, the second reads the last 5,
    // and the third reads nothing because each one-shot page has been served.
    QTest::newRow("30 one-shot pages: the limit of 25 cuts the runs")
        << Pattern{[](F& f) { range(f, Eeprom, 0, 30, 0); }, {{"E0-14", "E15-24"}, {"E25-29"}, {}}};
    // The periodic pages 0 to 23 take 24 of the 25 slots. One one-shot page fills the last slot,
    // so page 24 is read in the first cycle and page 25 in the second. E24 stays a separate
    // request from E15-23 because the two belong to different phases.
    QTest::newRow("24 periodic pages leave room for one one-shot page")
        << Pattern{[](F& f) { range(f, Eeprom, 0, 24, 500), range(f, Eeprom, 24, 2, 0); },
                   {{"E0-14", "E15-23", "E24"}, {"E0-14", "E15-23", "E25"}}};
    // Served by the periodic read: the one-shot phase has nothing left to read.
    QTest::newRow("a one-shot page the periodic phase served")
        << Pattern{[](F& f) {
                       // B's one-shot page 6 is already in A's periodic run. The wire shows no
                       // extra request for it, and B is told along with A.
                       everyCycle(f, Eeprom, {5, 6}), f.reg(6, Eeprom, "B", 0);
                   },
                   {{"E5-6"}, {"E5-6"}},
                   {{}, {told({5, 6}), "B:UpdateValue(6)"}}};
}

void TestPageRuns::requestsOnTheWire() {
    QFETCH(Pattern, pattern);
    CycleFixture f;
    pattern.setup(f);
    for (qsizetype n = 0; n < pattern.wire.size(); ++n) {
        // Clearing both the journal and the request log before each cycle makes the comparisons
        // cover that one cycle only.
        f.journal.clear();
        f.meter->clearRequests();
        const PontisReply reply = f.router.UpdateMemoryEvent(false);
        QVERIFY2(!reply.isErrorFlagged(), qPrintable(reply.errorString()));
        QCOMPARE(f.wire(), pattern.wire[n]);
        if (n < pattern.heard.size())
            QCOMPARE(f.journal, pattern.heard[n]);
        // Every page read went into the image as the meter holds it.
        for (const QString& page : f.requests()) {
            const bool ram = page.startsWith('R');
            // The page number times 16 gives the byte address. For example, "E15" gives byte 240.
            const qint32 address = page.mid(1).toInt() * 16;
            QCOMPARE((ram ? f.router.ramImage() : f.router.eepromImage()).mid(address, 16),
                     (ram ? f.meter->ram() : f.meter->eeprom()).mid(address, 16));
        }
    }
}

// A row with pagesRead of -1 expects a successful reply. Otherwise the reply is expected to be
// flagged, with one data byte holding the number of pages read before the failure. In the timeout
// row, only the run times out, so pages 1 to 3 each succeed on their own.
void TestPageRuns::aFailedRunIsReadPageByPage_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<int>("retries");      // "Retry:" lines in the log
    QTest::addColumn<int>("pagesRead");    // -1: the cycle succeeds
    QTest::addColumn<QStringList>("next"); // the wire of the cycle after

    // RAM pages 15 to 17: the meter holds 256 bytes of RAM, the image 512, so
    // pages 16 and 17 exist only in the image.
    QTest::newRow("a run answered late, its pages on their own")
        << "timeout" << QStringList{"E1-3", "E1", "E2", "E3"} << 0 << -1 << QStringList{"E1-3"};
    // Six timeouts are scheduled: one for the run and five for page 1. Page 1 therefore never
    // answers, 5 retries are logged, and no page counts as read.
    QTest::newRow("a run whose meter stopped answering: the first page fails five times")
        << "silent" << QStringList{"E1-3", "E1", "E1", "E1", "E1", "E1"} << 5 << 0
        << QStringList{"E1-3"};
    // Page 15 is bytes 240 to 255, inside the meter's 256 bytes, so it counts as read. Page 16
    // starts at byte 256 and fails on all five attempts. The next cycle goes through the same
    // sequence again.
    QTest::newRow("a page the meter lacks: pages before it count, then five attempts")
        << "ram" << QStringList{"R15-17", "R15", "R16", "R16", "R16", "R16", "R16"} << 5 << 1
        << QStringList{"R15-17", "R15", "R16", "R16", "R16", "R16", "R16"};
    // A single Repeat fault sends the same run once more as one request, rather than splitting it
    // into pages.
    QTest::newRow("a repeat asked for goes again as one run, with the flag")
        << "repeat" << QStringList{"E1-3", "E1-3"} << 0 << -1 << QStringList{"E1-3"};
}

void TestPageRuns::aFailedRunIsReadPageByPage() {
    QFETCH(QString, fault);
    QFETCH(QStringList, wire);
    QFETCH(int, retries);
    QFETCH(int, pagesRead);
    QFETCH(QStringList, next);
    CycleFixture f;
    if (fault == "ram")
        everyCycle(f, Ram, {15, 16, 17});
    else
        everyCycle(f, Eeprom, {1, 2, 3});
    if (fault == "timeout")
        f.meter->scheduleFault(Fault::TimeOut, 1);
    // Six timeouts are scheduled, which is one more than the retries allowed for a single page, so
    // page 1 fails for good.
    if (fault == "silent")
        f.meter->scheduleFault(Fault::TimeOut, 6);
    if (fault == "repeat")
        f.meter->scheduleFault(Fault::Repeat, 1);

    const PontisReply reply = f.router.UpdateMemoryEvent(false);
    QCOMPARE(f.wire(), wire);
    QCOMPARE(retryLines(f).size(), retries);
    // The reply is expected to be flagged exactly in the rows that give a page count.
    QCOMPARE(reply.isErrorFlagged(), pagesRead >= 0);
    if (pagesRead >= 0)
        QCOMPARE(reply.data(), QByteArray(1, char(pagesRead)));
    // The second E1-3 request, which is the last one sent, carries the repeat flag.
    if (fault == "repeat")
        QVERIFY(f.meter->requests().back().repeat);
    // Nothing was learnt: the next cycle tries the run in one request again.
    f.meter->clearRequests();
    // Its reply is not checked; only the requests it puts on the wire are compared.
    f.router.UpdateMemoryEvent(false);
    QCOMPARE(f.wire(), next);
}

// The meter refuses reads longer than 16 bytes. The reject column chooses whether it answers a
// longer read with a rejection or with out of range.
void TestPageRuns::aMeterThatRefusesLongReads_data() {
    QTest::addColumn<bool>("reject");
    QTest::addColumn<QString>("restart"); // how the next connection begins
    QTest::newRow("out of range, Disconnect") << false << "Disconnect";
    QTest::newRow("a rejected request, ChangePowerMode") << true << "ChangePowerMode";
}

void TestPageRuns::aMeterThatRefusesLongReads() {
    QFETCH(bool, reject);
    QFETCH(QString, restart);
    CycleFixture f;
    f.meter->setReadLimit({16, reject});
    everyCycle(f, Eeprom, {1, 2, 3});
    everyCycle(f, Ram, {4});
    // In the first cycle, the 48-byte run is refused and then read as three single pages. RAM page
    // 4 is a single page in any case.
    const QStringList once{"E1-3", "E1", "E2", "E3", "R4"};
    const QStringList pages{"E1", "E2", "E3", "R4"};

    // A flags value of 0 shows that the refusal is not reported to the caller as a failure.
    QCOMPARE(f.router.UpdateMemoryEvent(false).flags(), 0u);
    QCOMPARE(f.wire(), once);
    QCOMPARE(f.router.eepromImage().mid(16, 48), f.meter->eeprom().mid(16, 48));
    QVERIFY(retryLines(f).isEmpty());
    // 48 bytes is three 16-byte pages. The refusal is logged once and produces no retry lines.
    QCOMPARE(f.logMessages().filter("refused a read of 48 bytes").size(), 1);
    // Remembered: page by page from now on, with no further word.
    for (int cycle = 0; cycle < 2; ++cycle) {
        f.meter->clearRequests();
        QCOMPARE(f.router.UpdateMemoryEvent(false).flags(), 0u);
        QCOMPARE(f.wire(), pages);
    }
    QCOMPARE(f.logMessages().filter("refused a read").size(), 1);

    // After either a Disconnect or a ChangePowerMode, the remembered limit is gone and the next
    // cycle tries the three-page run again.
    if (restart == "Disconnect")
        f.router.Disconnect();
    else
        f.router.ChangePowerMode(1);
    f.meter->clearRequests();
    QCOMPARE(f.router.UpdateMemoryEvent(false).flags(), 0u);
    QCOMPARE(f.wire(), once);
}

// Pages 10 to 29 and page 40 are read back. The contiguous ones are split at 15, giving E10-24 and
// E25-29, and page 40 goes alone. Bytes 160 to 479 (20 pages of 16) must then match the meter.
void TestPageRuns::readBackAndBulkReadsGoInRuns() {
    CycleFixture f;
    QList<qint32> pages;
    for (qint32 p = 10; p < 30; ++p)
        pages << p;
    pages << 40;
    QCOMPARE(f.router.readBackPages(pages, Eeprom).flags(), 0u);
    QCOMPARE(f.wire(), (QStringList{"E10-24", "E25-29", "E40"}));
    QCOMPARE(f.router.eepromImage().mid(160, 320), f.meter->eeprom().mid(160, 320));

    // A dump hands the pages on in the order asked and leaves the image alone.
    f.meter->clearRequests();
    QByteArray dumped;
    QList<qint32> order;
    // The copy is taken before the read, so the final check can show that readPages left the RAM
    // image unchanged.
    const QByteArray image = f.router.ramImage();
    const PontisReply reply =
        f.router.readPages({3, 4, 5, 0, 1}, Ram, [&](qint32 page, const QByteArray& bytes) {
            order << page;
            dumped += bytes;
        });
    QCOMPARE(reply.flags(), 0u);
    QCOMPARE(f.wire(), (QStringList{"R3-5", "R0-1"}));
    QCOMPARE(order, (QList<qint32>{3, 4, 5, 0, 1}));
    QCOMPARE(dumped, f.meter->ram().mid(48, 48) + f.meter->ram().mid(0, 32));
    QCOMPARE(f.router.ramImage(), image);
}

QTEST_GUILESS_MAIN(TestPageRuns)
#include "test_page_runs.moc"

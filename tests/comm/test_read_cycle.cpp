/*
 * Tests the router's read cycle against a simulated meter, through CycleFixture. Data-driven
 * scenarios describe one cycle per step: a hook to run before it, the registrant calls expected,
 * the requests that reach the meter, the pages the image must take, the reply, and the one-shot
 * and write-queue counts afterwards. runScenario replays each scenario twice, once waited for and
 * once handed to the link thread, and rebuilds the expected image from a snapshot of the meter
 * taken before each cycle. HookedTransport wraps the simulator transport so a test can run code
 * once while a request is pending, or cut replies short. The remaining tests cover nested calls
 * into the router, exceptions raised by registrants, page bounds, the saturating count byte of a
 * failed reply, and router changes made while the link waits.
 */
#include "cycle_fixture.h"
#include "platform/error.h"

#include <QTest>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace orvo;
using orvo::test::CycleFixture;
using Fault = SimulatedMeter::Fault;

namespace orvo::test {

// One read cycle of a scenario and what it must do.
struct CycleStep {
    // runScenario calls this before it clears the journal and the request log, so calls and
    // requests it causes are not counted in the step's checks.
    std::function<void(CycleFixture&)> before = {}; // faults, registrations, drops
    // Passed straight to the cycle; the keep-alive rows show it adds a read of RAM page 0 only
    // when nothing else is read or listed, and that page is never stored.
    bool keepAlive = false;
    // Compared whole and in order with the fixture's journal, so an extra or repeated call fails
    // the step.
    QStringList heard = {};    // calls the registrants get during the cycle, in order
    QStringList requests = {}; // what reaches the meter, in order
    // Tokens such as "R1" or "E3"; storePages copies these 16-byte pages from the pre-cycle
    // snapshot into the expected image, so any page the router stores but is not listed here fails
    // the image check.
    QStringList stored = {};   // pages the image takes from the meter
    // In the read rows of this file the byte after "fail" counts the pages read before the failing
    // one: "fail 1" follows one stored page, and pagesReadByteSaturates caps that count at 255.
    QString reply = {};        // "ok", "ok <page>" (data = that page), "fail <n>" (data = byte n)
    // The rows show it counting one-shot registrations still pending, e.g. 30 one-shot pages leave
    // 5 after a cycle that reads 25.
    int stack = 0;             // UpdateStackCount afterwards
    // The capacity can grow: eleven writes give "11/20". Writes done in a cycle still count
    // afterwards and are gone only after the following cycle, which is why a step with
    // "A:WriteIsDone(100)" still expects "1/10".
    QString queue = QStringLiteral("0/10"); // queued writes: count/capacity afterwards
};

// setup runs once on a fresh fixture; stack and queue are checked after it and before the first
// cycle, then the cycles run in order on that same fixture.
struct Scenario {
    std::function<void(CycleFixture&)> setup = {};
    int stack = 0;
    QString queue = QStringLiteral("0/10");
    std::vector<CycleStep> cycles = {};
};

// Forwards to the simulated meter, first running a hook once, as a program
// that handles events while it waits for the link would; may cut page replies
// short.
class HookedTransport : public Transport {
public:
    // Requests still go to the fixture's shared SimulatedMeter, so its request log and memory stay
    // the ones the tests inspect.
    explicit HookedTransport(std::shared_ptr<SimulatedMeter> meter) : m_inner(std::move(meter)) {}

    // Runs at most once, at the next readMemory, while the caller waits for that request;
    // assigning it again arms it again.
    std::function<void()> beforeRead;
    // Like beforeRead, but for the next writeMemory.
    std::function<void()> beforeWrite;
    // -1 leaves replies whole; any value from 0 up cuts the data of every read reply to that many
    // bytes, e.g. 8 turns a 16-byte page into half a page.
    qsizetype truncateTo = -1;

    // Passed through with no hook and no truncation.
    PontisReply setPowerMode(std::int16_t index) override { return m_inner.setPowerMode(index); }
    PontisReply readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                           bool repeat) override {
        // The hook is moved out and emptied before it is called, so a nested read made from inside
        // it does not run it a second time.
        if (beforeRead)
            std::exchange(beforeRead, {})();
        // The hook has already run here, so changes it made to the router are in place while this
        // request is in flight.
        PontisReply reply = m_inner.readMemory(address, length, ram, repeat);
        // Applied after the simulator answers, so the meter has served the full page while the
        // router sees only the shortened data.
        if (truncateTo >= 0)
            reply.setData(reply.data().left(truncateTo));
        return reply;
    }
    PontisReply writeMemory(std::uint16_t address, const QByteArray& data, bool ram) override {
        // Same once-only rule as reads; writes are never truncated.
        if (beforeWrite)
            std::exchange(beforeWrite, {})();
        return m_inner.writeMemory(address, data, ram);
    }
    // Closing this transport leaves the shared meter untouched, since the fixture keeps using it.
    void close() override {}

private:
    // Held by value, so each HookedTransport forwards through its own SimulatorTransport.
    SimulatorTransport m_inner;
};

} // namespace orvo::test

// Lets Scenario be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(orvo::test::Scenario)

using orvo::test::CycleStep;
using orvo::test::HookedTransport;
using orvo::test::Scenario;

namespace {

// Names for the bool that picks the memory, used both in reg calls and in data rows.
constexpr bool Ram = true;
constexpr bool Eeprom = false;

// n copies of one token, e.g. the five "R1" requests a page read makes when the meter stays silent
// five times.
QStringList times(const QString& token, int n) {
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << token;
    return list;
}

// prefix + first, ..., prefix + (first + count - 1)
QStringList pages(const QString& prefix, int first, int count) {
    QStringList list;
    // With count 0 the loop does not run and the list is empty; e.g. ("E", 25, 5) gives E25 to
    // E29.
    for (int p = first; p < first + count; ++p)
        list << prefix + QString::number(p);
    return list;
}

// Expected journal entry for a registrant told of consecutive pages in one call; an empty prefix
// leaves bare numbers, so told("A", 25, 5) is "A:UpdateValue(25,26,27,28,29)".
QString told(const QString& who, int first, int count) {
    return who + ":UpdateValue(" + pages(QString(), first, count).join(',') + ')';
}

QByteArray pageOf(const QByteArray& ram, const QByteArray& eeprom, const QString& token) {
    // "R" picks RAM and anything else EEPROM; the digits after the letter times 16 give the
    // offset, e.g. "E24" is EEPROM bytes 384 to 399.
    const qsizetype start = token.mid(1).toInt() * 16;
    // mid gives fewer than 16 bytes, or none, if the page runs past the end of that memory.
    return (token.startsWith('R') ? ram : eeprom).mid(start, 16);
}

// The image as the stored pages should have made it, from the meter's memory
// as it was before the cycle.
void storePages(QByteArray& ram, QByteArray& eeprom, const QStringList& stored,
                const QByteArray& meterRam, const QByteArray& meterEeprom) {
    // ram and eeprom persist across a scenario's steps, so the expected image builds up cycle by
    // cycle. The snapshot matters: in the page 6 row, E6 covers bytes 96 to 111 and the same cycle
    // then writes at 96, yet the image must keep the bytes read before that write.
    for (const QString& token : stored) {
        QByteArray& image = token.startsWith('R') ? ram : eeprom;
        image.replace(token.mid(1).toInt() * 16, 16, pageOf(meterRam, meterEeprom, token));
    }
}

// "fail n" needs the error flag and data of exactly one byte n; "ok" needs no flag and empty data;
// "ok <page>" needs no flag and data equal to that page in the snapshot, e.g. "ok E24" for the
// last of 25 EEPROM pages.
bool replyMatches(const PontisReply& reply, const QString& expected, const QByteArray& meterRam,
                  const QByteArray& meterEeprom) {
    const QStringList parts = expected.split(' ');
    if (parts[0] == "fail")
        return reply.isErrorFlagged() && reply.data() == QByteArray(1, char(parts[1].toInt()));
    const QByteArray data =
        parts.size() > 1 ? pageOf(meterRam, meterEeprom, parts[1]) : QByteArray();
    return !reply.isErrorFlagged() && reply.data() == data;
}

// Uses the n in runScenario's scope and the show overloads below; as a macro it resolves show
// where it is used, after those overloads are declared.
#define CHECK_STEP(actual, expected, what)                                                         \
    QVERIFY2((actual) == (expected),                                                               \
             qPrintable(QStringLiteral("cycle %1, %2: got [%3], expected [%4]")                    \
                            .arg(n)                                                                \
                            .arg(what, show(actual), show(expected))))

// Three show overloads let CHECK_STEP print lists, strings and counts with one format.
QString show(const QStringList& list) {
    return list.join(' ');
}
QString show(const QString& text) {
    return text;
}
QString show(int value) {
    return QString::number(value);
}

// A registrant whose hook raises once.
void raiseOnce(std::function<void()>& hook, int kind) {
    // The hook empties itself first, so only the first call raises: kind 0 throws orvo::Error, 1
    // std::runtime_error, and any other value an int.
    hook = [&hook, kind] {
        hook = {};
        if (kind == 0)
            throw Error(errnum::InvalidArgument, QStringLiteral("plug-in"), QStringLiteral("boom"));
        if (kind == 1)
            throw std::runtime_error("boom");
        throw 42;
    };
}

} // namespace

// Each slot named *_data feeds rows to the slot of the same name without that suffix.
class TestReadCycle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scenarios_data();
    void scenarios();
    void nestedCalls_data();
    void nestedCalls();
    void registrantErrorsAreContained_data();
    void registrantErrorsAreContained();
    void pagesOutsideTheImageAreRefused_data();
    void pagesOutsideTheImageAreRefused();
    void aPageThatNoLongerFitsIsNotRead();
    void aNegativeWriteAddressRaisesWhenQueued();
    void aShortPageReplyIsAFailedRead();
    void aRegistrantChangingItsPagesChangesNobodyElses();
    void pagesReadByteSaturates_data();
    void pagesReadByteSaturates();
    void changesWhileTheLinkWaitsAreDeferred_data();
    void changesWhileTheLinkWaitsAreDeferred();

private:
    // Kept out of the slots so QTest does not run it as a test; scenarios calls it once per mode.
    void runScenario(const orvo::test::Scenario& scenario, bool handedOver);
};

void TestReadCycle::scenarios_data() {
    QTest::addColumn<Scenario>("scenario");
    using F = CycleFixture;

    // Registrants hear in the cycle after a page is read: cycle 1 reads R1 and tells nobody, cycle
    // 2 tells both A and B. A's 2000 does not delay page 1, which B's 500 reads each cycle.
    QTest::newRow("two owners of one periodic page, 2000 and 500")
        << Scenario{.setup = [](F& f) { f.reg(1, Ram, "A", 2000), f.reg(1, Ram, "B", 500); },
                    .cycles = {
                        {.requests = {"R1"}, .stored = {"R1"}, .reply = "ok R1"},
                        {.heard = {"A:UpdateValue(1)", "B:UpdateValue(1)"},
                         .requests = {"R1"},
                         .stored = {"R1"},
                         .reply = "ok R1"},
                    }};

    // The second registration of the same owner and page merges into one, so page 3 follows 1000
    // and is read in cycles 2 and 4, each read heard one cycle later.
    QTest::newRow("one owner twice: one record, the shorter interval")
        << Scenario{.setup = [](F& f) { f.reg(3, Eeprom, "A", 2000), f.reg(3, Eeprom, "A", 1000); },
                    .cycles = {
                        {.reply = "ok"},
                        {.requests = {"E3"}, .stored = {"E3"}, .reply = "ok E3"},
                        {.heard = {"A:UpdateValue(3)"}, .reply = "ok"},
                        {.requests = {"E3"}, .stored = {"E3"}, .reply = "ok E3"},
                    }};

    // Both pages are first read in the second cycle and reported together as one call; page 2 at
    // 700 keeps the same every-second-cycle rhythm as page 1 at 1000.
    QTest::newRow("1000 first read in the second cycle, remainder past 700 dropped")
        << Scenario{.setup = [](F& f) { f.reg(1, Ram, "A", 1000), f.reg(2, Ram, "A", 700); },
                    .cycles = {
                        {.reply = "ok"},
                        {.requests = {"R1", "R2"}, .stored = {"R1", "R2"}, .reply = "ok R2"},
                        {.heard = {"A:UpdateValue(1,2)"}, .reply = "ok"},
                        {.requests = {"R1", "R2"}, .stored = {"R1", "R2"}, .reply = "ok R2"},
                    }};

    // Both registrations are served by one R2 request, yet the next tell lists page 2 twice; after
    // that only the periodic one remains, so the stack falls from 1 to 0.
    QTest::newRow("a page held periodic and one-shot is listed twice") << Scenario{
        .setup = [](F& f) { f.reg(2, Ram, "A", 500), f.reg(2, Ram, "A", 0); },
        .stack = 1,
        .cycles = {
            {.requests = {"R2"}, .stored = {"R2"}, .reply = "ok R2"},
            {.heard = {"A:UpdateValue(2,2)"},
             .requests = {"R2"},
             .stored = {"R2"},
             .reply = "ok R2"},
            {.heard = {"A:UpdateValue(2)"}, .requests = {"R2"}, .stored = {"R2"}, .reply = "ok R2"},
        }};

    // Only 25 of the 30 one-shot pages are read in the first cycle, leaving 5 on the stack for the
    // second.
    QTest::newRow("30 one-shot pages: 25, then 5")
        << Scenario{.setup =
                        [](F& f) {
                            for (int p = 0; p < 30; ++p)
                                f.reg(p, Eeprom, "A", 0);
                        },
                    .stack = 30,
                    .cycles = {
                        {.requests = pages("E", 0, 25),
                         .stored = pages("E", 0, 25),
                         .reply = "ok E24",
                         .stack = 5},
                        {.heard = {told("A", 0, 25)},
                         .requests = pages("E", 25, 5),
                         .stored = pages("E", 25, 5),
                         .reply = "ok E29"},
                        {.heard = {told("A", 25, 5)}, .reply = "ok"},
                    }};

    // An empty name gives no registrant: the page is still read and stored and leaves the stack,
    // and nobody hears of it.
    QTest::newRow("a one-shot page without registrant is read, nobody told")
        << Scenario{.setup = [](F& f) { f.reg(5, Eeprom, "", 0); },
                    .stack = 1,
                    .cycles = {
                        {.requests = {"E5"}, .stored = {"E5"}, .reply = "ok E5"},
                        {.reply = "ok"},
                    }};

    QTest::newRow("keep-alive with no registrations reads RAM page 0, stores nothing")
        << Scenario{.cycles = {
                        {.keepAlive = true, .requests = {"R0"}, .reply = "ok R0"},
                        {.keepAlive = true, .requests = {"R0"}, .reply = "ok R0"},
                    }};

    // In cycle 1 the one-shot E4 is read, in cycle 2 the periodic R1; only in cycle 3, with
    // nothing due or listed, does the keep-alive R0 go out.
    QTest::newRow("keep-alive only when nothing is read or listed")
        << Scenario{.setup = [](F& f) { f.reg(1, Ram, "A", 1000), f.reg(4, Eeprom, "A", 0); },
                    .stack = 1,
                    .cycles = {
                        {.keepAlive = true, .requests = {"E4"}, .stored = {"E4"}, .reply = "ok E4"},
                        {.keepAlive = true,
                         .heard = {"A:UpdateValue(4)"},
                         .requests = {"R1"},
                         .stored = {"R1"},
                         .reply = "ok R1"},
                        {.keepAlive = true,
                         .heard = {"A:UpdateValue(1)"},
                         .requests = {"R0"},
                         .reply = "ok R0"},
                    }};

    // Five silent answers use up every try of R1, so the cycle ends with nothing stored, E4 still
    // listed and write 100 not tried. The next cycle catches up on R1, E4 and the write.
    QTest::newRow("a failing first periodic read ends the cycle")
        << Scenario{.setup =
                        [](F& f) {
                            f.reg(1, Ram, "A", 500), f.reg(3, Ram, "A", 1000),
                                f.reg(4, Eeprom, "A", 0);
                            f.queue(100, "A");
                        },
                    .stack = 1,
                    .queue = "1/10",
                    .cycles = {
                        {.before = [](F& f) { f.meter->scheduleFault(Fault::Silent, 5); },
                         .requests = times("R1", 5),
                         .reply = "fail 0",
                         .stack = 1,
                         .queue = "1/10"},
                        // Page 3 was not counted up in the failed cycle: not yet due.
                        {.heard = {"A:WriteIsDone(100)"},
                         .requests = {"R1", "E4", "W100"},
                         .stored = {"R1", "E4"},
                         .reply = "ok",
                         .queue = "1/10"},
                        {.heard = {"A:UpdateValue(1,4)"},
                         .requests = {"R1", "R3"},
                         .stored = {"R1", "R3"},
                         .reply = "ok R3"},
                    }};

    // R20 is asked five times and fails in every cycle, so each cycle stores only R1 and ends with
    // "fail 1".
    QTest::newRow("pages read before a failed periodic read are still reported")
        << Scenario{.setup =
                        [](F& f) {
                            f.reg(1, Ram, "A", 500), f.reg(20, Ram, "A", 500),
                                f.reg(2, Ram, "A", 500);
                        },
                    // Page 2 comes with page 1 in one request, but is neither stored nor
                    // counted: the read of page 20 failed before its turn.
                    .cycles = {
                        {.requests = QStringList{"R1", "R2"} + times("R20", 5),
                         .stored = {"R1"},
                         .reply = "fail 1"},
                        {.heard = {"A:UpdateValue(1)"},
                         .requests = QStringList{"R1", "R2"} + times("R20", 5),
                         .stored = {"R1"},
                         .reply = "fail 1"},
                    }};

    // In cycle 2 the periodic phase has nothing due, so only the one-shot R20 is tried and fails
    // with a count of 0; E2 was never counted as read, and write 100 waits in both cycles.
    QTest::newRow("a failed one-shot read ends its phase; the list is still tidied")
        << Scenario{.setup =
                        [](F& f) {
                            f.reg(1, Eeprom, "A", 0), f.reg(20, Ram, "A", 0),
                                f.reg(2, Eeprom, "A", 0);
                            f.queue(100, "A");
                        },
                    .stack = 3,
                    .queue = "1/10",
                    .cycles = {
                        // Page 2 comes with page 1, and stays pending.
                        {.requests = QStringList{"E1", "E2"} + times("R20", 5),
                         .stored = {"E1"},
                         .reply = "fail 1",
                         .stack = 2,
                         .queue = "1/10"},
                        {.heard = {"A:UpdateValue(1)"},
                         .requests = times("R20", 5),
                         .reply = "fail 0",
                         .stack = 2,
                         .queue = "1/10"},
                    }};

    // Eleven writes outgrow the capacity of 10, so the queue reports 20; with no reads they are
    // all made in one cycle in queue order, and are cleared only by the next.
    QTest::newRow("eleven queued writes: capacity 20, all in order, emptied next cycle")
        << Scenario{.setup =
                        [](F& f) {
                            for (int i = 0; i < 11; ++i)
                                f.queue(100 + i, i % 2 ? "B" : "A");
                        },
                    .queue = "11/20",
                    .cycles = {
                        {.heard = {"A:WriteIsDone(100)", "B:WriteIsDone(101)", "A:WriteIsDone(102)",
                                   "B:WriteIsDone(103)", "A:WriteIsDone(104)", "B:WriteIsDone(105)",
                                   "A:WriteIsDone(106)", "B:WriteIsDone(107)", "A:WriteIsDone(108)",
                                   "B:WriteIsDone(109)", "A:WriteIsDone(110)"},
                         .requests = pages("W", 100, 11),
                         .reply = "ok",
                         .queue = "11/20"},
                        {.reply = "ok"},
                    }};

    // An empty owner name is written like any other, and no WriteIsDone is heard.
    QTest::newRow("a write without owner is made, nobody told")
        << Scenario{.setup = [](F& f) { f.queue(100, ""); },
                    .queue = "1/10",
                    .cycles = {
                        {.requests = {"W100"}, .reply = "ok", .queue = "1/10"},
                        {.reply = "ok"},
                    }};

    // With 25 pages read, each cycle makes just one of the queued writes; 601 waits for the second
    // cycle.
    QTest::newRow("25 periodic reads, then one write per cycle")
        << Scenario{.setup =
                        [](F& f) {
                            for (int p = 0; p < 25; ++p)
                                f.reg(p, Eeprom, "A", 500);
                            f.queue(600, "B"), f.queue(601, "B");
                        },
                    .queue = "2/10",
                    .cycles = {
                        {.heard = {"B:WriteIsDone(600)"},
                         .requests = pages("E", 0, 25) << "W600",
                         .stored = pages("E", 0, 25),
                         .reply = "ok",
                         .queue = "2/10"},
                        {.heard = {told("A", 0, 25), "B:WriteIsDone(601)"},
                         .requests = pages("E", 0, 25) << "W601",
                         .stored = pages("E", 0, 25),
                         .reply = "ok",
                         .queue = "2/10"},
                        {.heard = {told("A", 0, 25)},
                         .requests = pages("E", 0, 25),
                         .stored = pages("E", 0, 25),
                         .reply = "ok E24"},
                    }};

    // With 24 periodic pages, only one of the two one-shot pages is read (E30), then one write;
    // E31 and write 601 wait.
    QTest::newRow("24 periodic reads leave room for one one-shot read and one write")
        << Scenario{.setup =
                        [](F& f) {
                            for (int p = 0; p < 24; ++p)
                                f.reg(p, Eeprom, "A", 500);
                            f.reg(30, Eeprom, "A", 0), f.reg(31, Eeprom, "A", 0);
                            f.queue(600, "B"), f.queue(601, "B");
                        },
                    .stack = 2,
                    .queue = "2/10",
                    .cycles = {
                        {.heard = {"B:WriteIsDone(600)"},
                         .requests = pages("E", 0, 24) << "E30"
                                                       << "W600",
                         .stored = pages("E", 0, 24) << "E30",
                         .reply = "ok",
                         .stack = 1,
                         .queue = "2/10"},
                    }};

    // Write 601 is queued while done entry 600 still occupies the queue, hence "2/10" after cycle
    // 2; it is made in that cycle rather than lost.
    QTest::newRow("at the limit a write queued behind a done one is made, not dropped")
        << Scenario{.setup =
                        [](F& f) {
                            for (int p = 0; p < 25; ++p)
                                f.reg(p, Eeprom, "A", 500);
                            f.queue(600, "B");
                        },
                    .queue = "1/10",
                    .cycles = {
                        {.heard = {"B:WriteIsDone(600)"},
                         .requests = pages("E", 0, 25) << "W600",
                         .stored = pages("E", 0, 25),
                         .reply = "ok",
                         .queue = "1/10"},
                        {.before = [](F& f) { f.queue(601, "B"); },
                         .heard = {told("A", 0, 25), "B:WriteIsDone(601)"},
                         .requests = pages("E", 0, 25) << "W601",
                         .stored = pages("E", 0, 25),
                         .reply = "ok",
                         .queue = "2/10"},
                        {.heard = {told("A", 0, 25)},
                         .requests = pages("E", 0, 25),
                         .stored = pages("E", 0, 25),
                         .reply = "ok E24"},
                    }};

    // The first write fails twice, the cycle ends before W101, and the next cycle starts again
    // with W100.
    QTest::newRow("a failing first write is tried first again next cycle")
        << Scenario{.setup = [](F& f) { f.queue(100, "A"), f.queue(101, "B"); },
                    .queue = "2/10",
                    .cycles = {
                        {.before = [](F& f) { f.meter->scheduleFault(Fault::WriteFail, 2); },
                         .requests = {"W100", "W100"},
                         .reply = "fail 1",
                         .queue = "2/10"},
                        {.heard = {"A:WriteIsDone(100)", "B:WriteIsDone(101)"},
                         .requests = {"W100", "W101"},
                         .reply = "ok",
                         .queue = "2/10"},
                        {.reply = "ok"},
                    }};

    // Re-registering page 6 from WriteIsDone, after this cycle's read of it, keeps the stack at 1
    // and gets the page read again in cycle 2.
    QTest::newRow("a one-shot page registered again while served is read again") << Scenario{
        .setup =
            [](F& f) {
                f.reg(6, Eeprom, "A", 0);
                f.queue(96, "A");
                // Captures the fixture by reference; the hook only runs while that same fixture is
                // alive.
                f.owner("A")->onWriteDone = [&f] { f.reg(6, Eeprom, "A", 0); };
            },
        .stack = 1,
        .queue = "1/10",
        .cycles = {
            {.heard = {"A:WriteIsDone(96)"},
             .requests = {"E6", "W96"},
             .stored = {"E6"},
             .reply = "ok",
             .stack = 1,
             .queue = "1/10"},
            {.heard = {"A:UpdateValue(6)"}, .requests = {"E6"}, .stored = {"E6"}, .reply = "ok E6"},
            {.heard = {"A:UpdateValue(6)"}, .reply = "ok"},
        }};

    // After the removal, cycle 2 makes no request and tells nobody, not even A of R1 read in cycle
    // 1.
    QTest::newRow("RemovePlugins drops registrations, writes and news")
        << Scenario{.setup = [](F& f) { f.reg(1, Ram, "A", 500); },
                    .cycles = {
                        {.requests = {"R1"}, .stored = {"R1"}, .reply = "ok R1"},
                        {.before =
                             [](F& f) {
                                 f.queue(100, "A"), f.reg(5, Eeprom, "A", 0);
                                 f.router.RemovePlugins();
                             },
                         .reply = "ok"},
                    }};

    // C is dropped while its write is still queued: the write is made but nobody is told. A is
    // dropped before cycle 2, so only B hears of page 1.
    QTest::newRow("destroyed registrants are not called")
        << Scenario{.setup =
                        [](F& f) {
                            f.reg(1, Ram, "A", 500), f.reg(1, Ram, "B", 500);
                            f.queue(100, "C");
                        },
                    .queue = "1/10",
                    .cycles = {
                        {.before = [](F& f) { f.drop("C"); },
                         .requests = {"R1", "W100"},
                         .stored = {"R1"},
                         .reply = "ok",
                         .queue = "1/10"},
                        {.before = [](F& f) { f.drop("A"); },
                         .heard = {"B:UpdateValue(1)"},
                         .requests = {"R1"},
                         .stored = {"R1"},
                         .reply = "ok R1"},
                    }};

    // Each cycle tells exactly its own owners, as they come, go and gain pages.
    const auto bothPages = [](QStringList heard) {
        // Every step of this row reads and stores R1 and R2 and differs only in who is told.
        return CycleStep{
            .heard = heard, .requests = {"R1", "R2"}, .stored = {"R1", "R2"}, .reply = "ok R2"};
    };
    // B leaves and A gains page 2 before cycle 2, but that cycle tells of cycle 1's reads: A of
    // page 1, C of page 2.
    auto gains = bothPages({"A:UpdateValue(1)", "C:UpdateValue(2)"});
    gains.before = [](F& f) { f.drop("B"), f.reg(2, Ram, "A", 500); };
    // D joins page 1 in cycle 3, which tells A of both pages it held in cycle 2; D is first told
    // in cycle 4.
    auto joins = bothPages({"A:UpdateValue(1,2)", "C:UpdateValue(2)"});
    joins.before = [](F& f) { f.reg(1, Ram, "D", 500); };
    // A leaves before cycle 4, which tells D, who joined in cycle 3, and C.
    auto leaves = bothPages({"D:UpdateValue(1)", "C:UpdateValue(2)"});
    leaves.before = [](F& f) { f.drop("A"); };
    QTest::newRow("owners coming and going between cycles")
        << Scenario{.setup =
                        [](F& f) {
                            f.reg(1, Ram, "A", 500), f.reg(1, Ram, "B", 500);
                            f.reg(2, Ram, "C", 500);
                        },
                    .cycles = {bothPages({}), gains, joins, leaves,
                               bothPages({"D:UpdateValue(1)", "C:UpdateValue(2)"})}};
}

// Each scenario twice: with the cycle waited for, and handed to the link
// thread request by request as the window runs it.
void TestReadCycle::scenarios() {
    // A QVERIFY failing in runScenario returns only from runScenario, so the check after it stops
    // the loop and records which mode failed.
    QFETCH(Scenario, scenario);
    for (const bool handedOver : {false, true}) {
        runScenario(scenario, handedOver);
        if (QTest::currentTestFailed())
            QFAIL(handedOver ? "(handed to the link thread)" : "(waited for)");
    }
}

void TestReadCycle::runScenario(const Scenario& scenario, bool handedOver) {
    // A fresh fixture per mode keeps the two runs from sharing registrations, memory or logs.
    CycleFixture f;
    if (scenario.setup)
        scenario.setup(f);
    // Checked before any cycle, against what the scenario's setup should have queued and listed.
    QCOMPARE(f.router.UpdateStackCount(), scenario.stack);
    QCOMPARE(f.queueState(), scenario.queue);
    // The expected image starts all zero, like a new router's image, and follows storePages from
    // here on.
    QByteArray ram(CycleFixture::RamSize, '\0'), eeprom(CycleFixture::EepromSize, '\0');
    int n = 0;
    for (const CycleStep& step : scenario.cycles) {
        ++n;
        // Run before the clears below, so its own calls and requests fall outside the step's
        // checks.
        if (step.before)
            step.before(f);
        f.journal.clear();
        f.meter->clearRequests();
        // Snapshot taken before the cycle; storePages and replyMatches both compare against it.
        const QByteArray meterRam = f.meter->ram(), meterEeprom = f.meter->eeprom();
        // handedOver picks whether the fixture waits for the cycle or hands it to the link thread.
        const PontisReply reply = f.cycle(step.keepAlive, handedOver);
        CHECK_STEP(f.journal, step.heard, "heard");
        CHECK_STEP(f.requests(), step.requests, "requests");
        storePages(ram, eeprom, step.stored, meterRam, meterEeprom);
        QVERIFY2(f.router.ramImage() == ram && f.router.eepromImage() == eeprom,
                 qPrintable(QStringLiteral("cycle %1: image").arg(n)));
        QVERIFY2(replyMatches(reply, step.reply, meterRam, meterEeprom),
                 qPrintable(QStringLiteral("cycle %1: reply is not %2").arg(n).arg(step.reply)));
        // Cast to int so the value and the expected count print alike through show.
        CHECK_STEP(int(f.router.UpdateStackCount()), step.stack, "UpdateStackCount");
        CHECK_STEP(f.queueState(), step.queue, "queue");
        // Checked after each step, so a cycle that leaves its busy flag raised fails the step.
        QVERIFY(!f.router.Updating());
    }
}

// A call made into the router from inside another: from the link while a
// cycle reads (as a program that handles events while it waits would), from a
// registrant while it is told, or from the link while WriteData waits.
enum class Where { CycleRead, UpdateValue, WriteIsDone, WriteDataWrite };
// WriteData writes 200 into RAM, Cycle runs a whole update, RemovePlugins drops every
// registration.
enum class Call { WriteData, Cycle, RemovePlugins };

void TestReadCycle::nestedCalls_data() {
    QTest::addColumn<Where>("where");
    QTest::addColumn<Call>("call");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("nested"); // requests made by the nested call
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QStringList>("all");  // requests made by the outer call
    QTest::addColumn<QStringList>("next"); // requests of the cycle after it
    // A registered page 1 in the warm-up cycle, so the outer cycle tells A of it before it reads.
    const QStringList told{"A:UpdateValue(1)"};
    const QStringList done{"A:WriteIsDone(100)", "A:WriteIsDone(101)"};
    const QStringList cycle{"R1", "W100", "W101"};

    // The nested write is refused before it reaches the meter, so the outer cycle's requests are
    // unchanged.
    QTest::newRow("WriteData while the cycle reads: Busy")
        << Where::CycleRead << Call::WriteData << true << QStringList{} << told + done << cycle
        << QStringList{"R1"};
    // Registrants are told before the cycle reads, so WR200 reaches the meter ahead of R1.
    QTest::newRow("WriteData from UpdateValue")
        << Where::UpdateValue << Call::WriteData << false << QStringList{"WR200"} << told + done
        << QStringList{"WR200"} + cycle << QStringList{"R1"};
    // The nested write goes out between the cycle's two queued writes, right after W100 is told
    // done.
    QTest::newRow("WriteData from WriteIsDone")
        << Where::WriteIsDone << Call::WriteData << false << QStringList{"WR200"} << told + done
        << QStringList{"R1", "W100", "WR200", "W101"} << QStringList{"R1"};
    QTest::newRow("a cycle while a cycle runs: Busy")
        << Where::UpdateValue << Call::Cycle << true << QStringList{} << told + done << cycle
        << QStringList{"R1"};
    // The nested cycle is not Busy: it tells A, but makes no request, so R1 and both writes are
    // left for the next cycle.
    QTest::newRow("a cycle while WriteData waits tells, reads and writes nothing")
        << Where::WriteDataWrite << Call::Cycle << false << QStringList{} << told
        << QStringList{"WR200"} << cycle;
    // Writes dropped by RemovePlugins are told as failed once the cycle ends.
    const auto removed = [](int address) {
        // Expected journal entry for a queued write dropped by RemovePlugins.
        return QStringLiteral("A:WriteFailed(%1: Registrations removed before the write was made)")
            .arg(address);
    };
    // Removal at tell time, before any read: both writes end as failed and no request goes out, in
    // this cycle or the next.
    QTest::newRow("RemovePlugins from UpdateValue")
        << Where::UpdateValue << Call::RemovePlugins << false << QStringList{}
        << told + QStringList{removed(100), removed(101)} << QStringList{} << QStringList{};
    // W100 is already made and told; removal stops W101, which ends as failed, and the next cycle
    // has nothing left to do.
    QTest::newRow("RemovePlugins from WriteIsDone")
        << Where::WriteIsDone << Call::RemovePlugins << false << QStringList{}
        << told + done.mid(0, 1) + QStringList{removed(101)} << QStringList{"R1", "W100"}
        << QStringList{};
}

void TestReadCycle::nestedCalls() {
    QFETCH(Where, where);
    QFETCH(Call, call);
    CycleFixture f;
    auto transport = std::make_unique<HookedTransport>(f.meter);
    HookedTransport* link = transport.get();
    // Every later request of this router goes through the hooks; the raw pointer kept above stays
    // usable because the router now owns the transport.
    f.router.link()->setTransport(std::move(transport));
    f.reg(1, Ram, "A", 500);
    // Warm-up cycle: reads page 1 so the measured cycle has a tell to make.
    f.router.UpdateMemoryEvent(false); // so that A is told in the next one
    f.queue(100, "A"), f.queue(101, "A");

    PontisReply nestedReply;
    QStringList nested;
    // Counts only the requests made inside the nested call, by taking the request log from its
    // length before the call.
    const auto nestedCall = [&] {
        const size_t from = f.meter->requests().size();
        if (call == Call::WriteData)
            nestedReply = f.router.WriteData(200, "x", true);
        else if (call == Call::Cycle)
            nestedReply = f.router.UpdateMemoryEvent(false);
        else
            f.router.RemovePlugins();
        nested = f.requests(from);
    };
    // Arms a registrant hook that empties itself and then makes the nested call once.
    const auto once = [&](std::function<void()>& hook) {
        hook = [&hook, nestedCall] {
            hook = {};
            nestedCall();
        };
    };
    if (where == Where::CycleRead)
        link->beforeRead = nestedCall;
    else if (where == Where::WriteDataWrite)
        link->beforeWrite = nestedCall;
    else
        once(where == Where::UpdateValue ? f.owner("A")->onUpdate : f.owner("A")->onWriteDone);

    f.journal.clear();
    f.meter->clearRequests();
    // For WriteDataWrite the outer call is a direct write whose transport hook runs the nested
    // cycle; otherwise it is a cycle.
    if (where == Where::WriteDataWrite)
        QVERIFY(!f.router.WriteData(200, "x", true).isErrorFlagged());
    else
        f.router.UpdateMemoryEvent(false);

    // nestedReply stays a default PontisReply when the nested call was RemovePlugins or never ran.
    QTEST(nestedReply.Busy(), "busy");
    QTEST(nested, "nested");
    QTEST(f.journal, "heard");
    QTEST(f.requests(), "all");
    QVERIFY(!f.router.Updating());
    f.meter->clearRequests();
    // The "next" column shows what the outer call left for the following cycle.
    f.router.UpdateMemoryEvent(false);
    QTEST(f.requests(), "next");
    // Both cycle flags are down again: a direct write goes through.
    QVERIFY(!f.router.WriteData(240, "y", true).isErrorFlagged());
}

void TestReadCycle::registrantErrorsAreContained_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("kind"); // 0 orvo::Error, 1 std::exception, 2 anything else
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("linkFails");
    QTest::addColumn<QString>("text");
    QTest::newRow("UpdateValue raises orvo::Error")
        << "UpdateValue" << 0 << "A" << false << "UpdateValue of A raised an error: boom";
    QTest::newRow("UpdateValue raises std::exception")
        << "UpdateValue" << 1 << "A" << false << "UpdateValue of A raised an error: boom";
    QTest::newRow("UpdateValue raises something else")
        << "UpdateValue" << 2 << "A" << false
        << "UpdateValue of A raised an error: an unknown error";
    QTest::newRow("a registrant without a name is named by its class")
        << "UpdateValue" << 0 << "" << false
        << "UpdateValue of orvo::test::Registrant raised an error: boom";
    QTest::newRow("a failing link wins the reply")
        << "UpdateValue" << 0 << "A" << true << "UpdateValue of A raised an error: boom";
    QTest::newRow("WriteIsDone raises orvo::Error")
        << "WriteIsDone" << 0 << "A" << false << "WriteIsDone of A raised an error: boom";
    QTest::newRow("WriteIsDone raises something else")
        << "WriteIsDone" << 2 << "A" << false
        << "WriteIsDone of A raised an error: an unknown error";
}

void TestReadCycle::registrantErrorsAreContained() {
    QFETCH(QString, member);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, linkFails);
    QFETCH(QString, text);
    // Waited for, and handed to the link thread, where no caller is there to
    // catch what escapes.
    for (const bool handedOver : {false, true}) {
        CycleFixture f;
        // Two owners of page 1, so B's calls show whether A's exception stopped anyone else being
        // told.
        f.reg(1, Ram, "A", 500), f.reg(1, Ram, "B", 500);
        f.owner("A")->setObjectName(name);
        const bool inUpdate = member == "UpdateValue";
        // A and B hear of page 1 in the next cycle.
        f.cycle(false, handedOver); // A and B hear of page 1 in the next cycle
        f.queue(100, "A"), f.queue(101, "B");
        // A raises on its first UpdateValue or WriteIsDone, whichever the row names.
        raiseOnce(inUpdate ? f.owner("A")->onUpdate : f.owner("A")->onWriteDone, kind);
        if (linkFails)
            f.meter->scheduleFault(Fault::Silent, 5);
        f.journal.clear();
        f.meter->clearRequests();

        const PontisReply reply = f.cycle(false, handedOver);
        // Flagged in every case: a raising registrant alone is enough to flag a cycle that
        // otherwise went through.
        QVERIFY(reply.isErrorFlagged());
        QCOMPARE(reply.TimeOutError(), linkFails);
        // With a failing link the reply carries the link's timeout, not the registrant's text,
        // though the log still has it.
        QCOMPARE(reply.errorString() == text, !linkFails);
        // Page 1 and both writes, or nothing when the link fails.
        QCOMPARE(reply.data(), QByteArray(1, char(linkFails ? 0 : 3)));
        QVERIFY(f.logMessages().contains(text));
        QVERIFY(!f.router.Updating());
        // B is told all the same.
        QCOMPARE(f.journal.filter("B:").size(), linkFails ? 1 : 2);

        f.meter->clearRequests();
        f.journal.clear();
        // The second cycle must come back clean: the exception did not leave a flag or state
        // behind.
        QVERIFY(!f.cycle(false, handedOver).isErrorFlagged());
        // A write whose owner raised was made once.
        const QStringList expected =
            linkFails ? QStringList{"R1", "W100", "W101"} : QStringList{"R1"};
        QCOMPARE(f.requests(), expected);
        // A direct write passing shows the cycle did not stay marked as running after the
        // exception.
        QVERIFY(!f.router.WriteData(240, "y", true).isErrorFlagged());
    }
}

void TestReadCycle::pagesOutsideTheImageAreRefused_data() {
    QTest::addColumn<int>("eepromSize");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("ram");
    QTest::addColumn<int>("freq");
    QTest::addColumn<bool>("refused");
    // Page 31 is the last page inside the RAM image and 32 the first outside it; 127 and 128 mark
    // the same bound for a 2048-byte EEPROM.
    QTest::newRow("last RAM page") << 2048 << 31 << Ram << 500 << false;
    QTest::newRow("first page past the RAM") << 2048 << 32 << Ram << 500 << true;
    QTest::newRow("last EEPROM page, one-shot") << 2048 << 127 << Eeprom << 0 << false;
    QTest::newRow("first page past the EEPROM, one-shot") << 2048 << 128 << Eeprom << 0 << true;
    QTest::newRow("negative page") << 2048 << -1 << Ram << 500 << true;
    QTest::newRow("page whose address overflows") << 2048 << 134217727 << Ram << 500 << true;
    // With the EEPROM sized 0, even page 0 falls outside the image.
    QTest::newRow("EEPROM sized 0") << 0 << 0 << Eeprom << 0 << true;
}

void TestReadCycle::pagesOutsideTheImageAreRefused() {
    QFETCH(int, eepromSize);
    QFETCH(int, page);
    QFETCH(bool, ram);
    QFETCH(int, freq);
    QFETCH(bool, refused);
    CycleFixture f;
    // Sizes the image before registering, so bounds are checked against this EEPROM size.
    f.router.setMemSize(CycleFixture::RamSize, eepromSize);
    f.reg(page, ram, "A", freq);
    // A refused registration is logged once and adds nothing.
    QCOMPARE(f.logMessages().filter("RegisterRead refused: Page ").size(), refused ? 1 : 0);
    // Only an accepted one-shot registration goes on the stack.
    QCOMPARE(f.router.UpdateStackCount(), freq == 0 && !refused ? 1 : 0);
    f.router.UpdateMemoryEvent(false);
    // An accepted EEPROM page is read once, and refused pages are never asked for.
    QCOMPARE(f.requests().size(), refused ? 0 : ram ? 5 : 1); // RAM page 31: not in the meter
}

void TestReadCycle::aPageThatNoLongerFitsIsNotRead() {
    CycleFixture f;
    f.reg(100, Eeprom, "A", 500);
    // After this shrink page 100 starts at byte 1600, past the 1024 bytes now in the EEPROM image.
    f.router.setMemSize(CycleFixture::RamSize, 1024);
    const PontisReply reply = f.router.UpdateMemoryEvent(false);
    // Caught before any request: a range error with a count byte of 0, and the image holds the new
    // size, all zero.
    QVERIFY(reply.RangeError());
    QCOMPARE(reply.data(), QByteArray(1, '\0'));
    QVERIFY(f.requests().isEmpty());
    QCOMPARE(f.router.eepromImage(), QByteArray(1024, '\0'));
}

void TestReadCycle::aNegativeWriteAddressRaisesWhenQueued() {
    CycleFixture f;
    // The negative address raises at queue time and the queue stays empty, so the next cycle has
    // nothing to send.
    QVERIFY_THROWS_EXCEPTION(Error, f.queue(-16, "A"));
    QCOMPARE(f.queueState(), QStringLiteral("0/10"));
    QVERIFY(!f.router.UpdateMemoryEvent(false).isErrorFlagged());
    QVERIFY(f.requests().isEmpty());
}

void TestReadCycle::aShortPageReplyIsAFailedRead() {
    CycleFixture f;
    auto transport = std::make_unique<HookedTransport>(f.meter);
    // Every page reply is cut to 8 bytes.
    transport->truncateTo = 8;
    f.router.link()->setTransport(std::move(transport));
    f.reg(1, Ram, "A", 500), f.reg(2, Ram, "A", 0);
    const PontisReply reply = f.router.UpdateMemoryEvent(false);
    // The short page counts as a failed read: no retry, nothing stored, and the one-shot page 2 is
    // never asked for and stays listed.
    QVERIFY(reply.isErrorFlagged());
    QCOMPARE(reply.data(), QByteArray(1, '\0'));
    QCOMPARE(f.router.ramImage(), QByteArray(CycleFixture::RamSize, '\0'));
    QCOMPARE(f.requests(), QStringList{"R1"});
    QCOMPARE(f.router.UpdateStackCount(), 1);
}

// Take their page list by reference and write over it, as a plug-in may: one
// replaces the argument, the other changes the list in it.
class Scribbler : public QObject {
    Q_OBJECT
public:
    // Reads the list, then replaces the whole argument; heard keeps what each call saw.
    Q_INVOKABLE void UpdateValue(QVariant& pages) {
        heard << pages.value<QList<qint32>>();
        pages = QVariant::fromValue(QList<qint32>{99});
    }
    QList<QList<qint32>> heard;
};

class ListScribbler : public QObject {
    Q_OBJECT
public:
    // Changes an element in place rather than replacing the list.
    Q_INVOKABLE void UpdateValue(QList<int>& pages) {
        heard << pages;
        pages[0] = 99;
    }
    QList<QList<qint32>> heard;
};

// Over three cycles, page 1 is read in each and told from the second on, so each registrant hears
// exactly two calls of {1}; a 99 in either record would mean one's change reached another or a
// later cycle.
template <typename Registrant> void changeNobodyElses() {
    CycleFixture f;
    Registrant a, b;
    f.router.ChangePowerMode(1);
    f.router.RegisterRead(1, Ram, &a, 500);
    f.router.RegisterRead(1, Ram, &b, 500);
    // An empty error string means each cycle went through.
    for (int cycle = 0; cycle < 3; ++cycle)
        QCOMPARE(f.router.UpdateMemoryEvent(false).errorString(), QString());
    const QList<QList<qint32>> twice{{1}, {1}};
    QCOMPARE(a.heard, twice);
    QCOMPARE(b.heard, twice);
}

void TestReadCycle::aRegistrantChangingItsPagesChangesNobodyElses() {
    changeNobodyElses<Scribbler>();
    // QCOMPARE inside the template returns only from that call, so the second type runs only if
    // the first passed.
    if (!QTest::currentTestFailed())
        changeNobodyElses<ListScribbler>();
}

void TestReadCycle::pagesReadByteSaturates_data() {
    QTest::addColumn<int>("good");
    QTest::addColumn<int>("byte");
    QTest::newRow("254") << 254 << 254;
    QTest::newRow("255") << 255 << 255;
    // 300 pages read before the failure still report 255.
    QTest::newRow("300") << 300 << 255;
}

void TestReadCycle::pagesReadByteSaturates() {
    QFETCH(int, good);
    // RouterFixture is used so the test can build a meter of its own size before wiring the link.
    test::RouterFixture f;
    // A meter of 512 EEPROM pages behind an image with one page more.
    f.meter = std::make_shared<SimulatedMeter>(256, 512 * 16);
    f.meter->setManualClock(true);
    f.router.link()->setTransport(std::make_unique<SimulatorTransport>(f.meter));
    f.router.ChangePowerMode(1);
    // The image gets one page more than the meter, so page 512 passes the bounds check but fails
    // at the meter after all the pages before it.
    f.router.setMemSize(256, 513 * 16);
    for (int p = 0; p < good; ++p)
        f.router.RegisterRead(p, false, nullptr, 500);
    // The failing page is registered last, so the count in the reply is the number of pages read
    // before it.
    f.router.RegisterRead(512, false, nullptr, 500);
    const PontisReply reply = f.router.UpdateMemoryEvent(false);
    QVERIFY(reply.isErrorFlagged());
    QCOMPARE(reply.data().size(), 1);
    // The byte is read unsigned, so 255 compares as 255 rather than -1.
    QTEST(int(quint8(reply.data().at(0))), "byte");
}

using orvo::test::Change;

void TestReadCycle::changesWhileTheLinkWaitsAreDeferred_data() {
    QTest::addColumn<bool>("cycle"); // else a direct ReadData
    QTest::addColumn<Change>("change");
    // The cycle's one request carries pages 100 and 101; nothing follows it.
    QTest::addColumn<QStringList>("requests");
    // What both cycle rows expect: only the read of EEPROM pages 100 and 101, made in one request.
    const QStringList run{"E100", "E101"};
    QTest::newRow("setMemSize during the cycle's read of EEPROM page 100")
        << true << Change::MemSize << run;
    QTest::newRow("RemovePlugins during the periodic phase")
        << true << Change::RemovePlugins << run;
    QTest::newRow("KillMe during the cycle's read") << true << Change::KillMe << run;
    // A direct ReadData of RAM bytes 16 to 31 is RAM page 1.
    QTest::newRow("setMemSize during ReadData") << false << Change::MemSize << QStringList{"R1"};
    QTest::newRow("RemovePlugins during ReadData")
        << false << Change::RemovePlugins << QStringList{"R1"};
    QTest::newRow("KillMe during ReadData") << false << Change::KillMe << QStringList{"R1"};
    QTest::newRow("Disconnect during the cycle's read") << true << Change::Disconnect << run;
    QTest::newRow("Disconnect during ReadData") << false << Change::Disconnect << QStringList{"R1"};
}

// The transport handles events while it waits, and one of them changes the
// router: nothing the pending request uses changes until it has returned.
void TestReadCycle::changesWhileTheLinkWaitsAreDeferred() {
    QFETCH(bool, cycle);
    QFETCH(Change, change);
    CycleFixture f;
    auto transport = std::make_unique<HookedTransport>(f.meter);
    HookedTransport* link = transport.get();
    f.router.link()->setTransport(std::move(transport));
    f.reg(100, Eeprom, "A", 500), f.reg(101, Eeprom, "B", 500), f.reg(5, Ram, "A", 0);
    bool unchangedMeanwhile = false;
    // Runs inside the pending request: makes the change, then records whether sizes, image, the
    // one-shot page 5 and the link still look as before.
    link->beforeRead = [&] {
        orvo::test::makeChange(f, change);
        // The stack holds only page 5, registered one-shot above, so it must still count 1.
        unchangedMeanwhile = f.router.EEPROMSize() == CycleFixture::EepromSize &&
                             f.router.eepromImage().size() == CycleFixture::EepromSize &&
                             f.router.UpdateStackCount() == 1 && f.router.link() != nullptr;
    };
    f.meter->clearRequests();
    const PontisReply reply =
        cycle ? f.router.UpdateMemoryEvent(false) : f.router.ReadData(16, 16, true);
    QVERIFY(unchangedMeanwhile);
    // The pending request ends normally despite the change arriving in the middle of it.
    QVERIFY(!reply.isErrorFlagged());
    QTEST(f.requests(), "requests");
    QVERIFY(!f.router.Updating());
    // Made once the request returned.
    if (change == Change::MemSize) {
        QCOMPARE(f.router.RAMSize(), 256);
        QCOMPARE(f.router.eepromImage(), QByteArray(1024, '\0'));
    } else if (change != Change::Disconnect) {
        // The removal or kill leaves no registration, so the following cycle makes no request and
        // tells nobody.
        QCOMPARE(f.router.UpdateStackCount(), 0);
        // Only KillMe takes away the link.
        QCOMPARE(f.router.link() == nullptr, change == Change::KillMe);
        f.meter->clearRequests();
        f.router.UpdateMemoryEvent(false);
        QVERIFY(f.requests().isEmpty());
        QVERIFY(f.journal.isEmpty()); // nobody is told of the page read before
    }
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestReadCycle)
#include "test_read_cycle.moc"

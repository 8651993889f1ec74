// A read cycle, or a transfer of many pages, handed to the link thread while
// this thread goes on: what the router does with calls made while one of
// their requests is on the wire, and how they end when they are settled or
// their router goes.
#include "comm/bulk_link.h"
#include "cycle_fixture.h"

#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace orvo;
using orvo::test::CycleFixture;

namespace {

constexpr bool Ram = true;
constexpr bool Eeprom = false;

// While closed, each request that reaches it first says it has arrived and
// then waits until the test lets it through.
struct Gate {
    QSemaphore arrived;
    QSemaphore passes;
    std::atomic<bool> closed{true};

    void pass() {
        if (!closed) {
            return;
        }
        arrived.release();
        passes.acquire();
    }
    // Opens the gate for good, now or after a while (from another thread:
    // this one may be waiting behind the request it holds).
    void open() {
        closed = false;
        passes.release(1000);
    }
    static std::thread openLater(std::shared_ptr<Gate> gate) {
        return std::thread([gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            gate->open();
        });
    }
};

// Forwards to the simulated meter through a gate.
class GatedTransport : public Transport {
public:
    GatedTransport(std::shared_ptr<SimulatedMeter> meter, std::shared_ptr<Gate> gate)
        : m_inner(std::move(meter)), m_gate(std::move(gate)) {}

    PontisReply setPowerMode(std::int16_t index) override { return m_inner.setPowerMode(index); }
    PontisReply readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                           bool repeat) override {
        m_gate->pass();
        return m_inner.readMemory(address, length, ram, repeat);
    }
    PontisReply writeMemory(std::uint16_t address, const QByteArray& data, bool ram) override {
        m_gate->pass();
        return m_inner.writeMemory(address, data, ram);
    }
    void close() override {}

private:
    SimulatorTransport m_inner;
    std::shared_ptr<Gate> m_gate;
};

// A fixture whose cycle reads EEPROM pages 100 and 101 in one request, then
// the one-shot RAM page 5, with a queued write behind them.
struct InFlight : CycleFixture {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::optional<PontisReply> ended;
    int endings = 0;

    InFlight() {
        router.link()->setTransport(std::make_unique<GatedTransport>(meter, gate));
        reg(100, Eeprom, "A", 500), reg(101, Eeprom, "B", 500), reg(5, Ram, "A", 0);
        queue(200, "A");
        QObject::connect(&router, &clsConnectionRouter::cycleEnded, [this](const PontisReply& r) {
            ended = r;
            ++endings;
        });
        meter->clearRequests();
    }
    // A test that failed midway leaves no request waiting at the gate.
    ~InFlight() { gate->open(); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

    // Starts the cycle and returns once its first request is on the wire.
    bool start() {
        if (!router.startCycle(false))
            return false;
        gate->arrived.acquire();
        return true;
    }
    void waitForTheEnd() {
        const QDeadlineTimer deadline(30000);
        while (!ended && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
};

} // namespace

class TestCycleInFlight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changesWaitForTheCycle_data();
    void changesWaitForTheCycle();
    void requestsDuringTheCycle();
    void aDirectReadWaitsForOneExchangeOnly();
    void settlingEndsAfterTheRequestOnTheWire();
    void aRouterThatGoesMidCycleEndsCleanly();
    void aTransferHasTheLinkToItself();
    void aSettledTransferEndsAfterItsRequest();
};

using orvo::test::Change;

void TestCycleInFlight::changesWaitForTheCycle_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("setMemSize") << Change::MemSize;
    QTest::newRow("RemovePlugins") << Change::RemovePlugins;
    QTest::newRow("KillMe") << Change::KillMe;
    QTest::newRow("Disconnect") << Change::Disconnect;
}

// Made while the request is on the wire, a change waits for the cycle's end,
// and the cycle asks nothing more of the meter.
void TestCycleInFlight::changesWaitForTheCycle() {
    QFETCH(Change, change);
    InFlight f;
    QVERIFY(f.start());
    orvo::test::makeChange(f, change);
    QCOMPARE(f.router.EEPROMSize(), CycleFixture::EepromSize);
    QCOMPARE(f.router.UpdateStackCount(), 1);
    QVERIFY(f.router.link() != nullptr);
    QCOMPARE(f.router.queuedWriteCount(), 1);
    QVERIFY(f.router.Updating());

    f.gate->open();
    f.waitForTheEnd();
    QVERIFY(f.ended);
    QVERIFY(!f.ended->isErrorFlagged());
    QCOMPARE(f.requests(), (QStringList{"E100", "E101"}));
    QVERIFY(!f.router.Updating());
    if (change == Change::MemSize) {
        QCOMPARE(f.router.eepromImage(), QByteArray(1024, '\0'));
    } else if (change != Change::Disconnect) {
        QCOMPARE(f.router.UpdateStackCount(), 0);
        QCOMPARE(f.router.queuedWriteCount(), 0);
        QCOMPARE(f.router.link() == nullptr, change == Change::KillMe);
        QVERIFY(f.journal.contains("A:WriteFailed(200: Registrations removed before the write "
                                   "was made)"));
    }
}

// What may not run beside a cycle is refused as before; the cycle itself
// goes on as if nothing had been asked.
void TestCycleInFlight::requestsDuringTheCycle() {
    InFlight f;
    QVERIFY(f.start());
    QVERIFY(f.router.WriteData(240, "y", true).Busy());
    QVERIFY(f.router.UpdateMemoryEvent(false).Busy());
    QVERIFY(f.router.readBackPages({1}, true).Busy());
    QVERIFY(!f.router.startCycle(false));
    f.gate->open();
    f.waitForTheEnd();
    QCOMPARE(f.endings, 1);
    QVERIFY(!f.ended->isErrorFlagged());
    QCOMPARE(f.requests(), (QStringList{"E100", "E101", "R5", "W200"}));
    QCOMPARE(f.journal, (QStringList{"A:WriteIsDone(200)"}));
    QCOMPARE(f.router.eepromImage().mid(100 * 16, 32), f.meter->eeprom().mid(100 * 16, 32));
}

// A plug-in's direct read waits behind the exchange on the wire, not behind
// the rest of the cycle.
void TestCycleInFlight::aDirectReadWaitsForOneExchangeOnly() {
    InFlight f;
    QVERIFY(f.start());
    std::thread opener = Gate::openLater(f.gate);
    const PontisReply reply = f.router.ReadData(16, 16, true);
    opener.join();
    QVERIFY(!reply.isErrorFlagged());
    QCOMPARE(reply.data(), f.meter->ram().mid(16, 16));
    QVERIFY(f.router.Updating());
    QVERIFY(!f.ended);
    f.waitForTheEnd();
    QVERIFY(f.ended);
    QCOMPARE(f.requests(), (QStringList{"E100", "E101", "R1", "R5", "W200"}));
}

// Disconnect and shut-down settle a cycle: it ends after the request on the
// wire, which is taken in, and the reply coming back later changes nothing.
void TestCycleInFlight::settlingEndsAfterTheRequestOnTheWire() {
    InFlight f;
    QVERIFY(f.start());
    std::thread opener = Gate::openLater(f.gate);
    f.router.settleCycle();
    opener.join();
    QCOMPARE(f.endings, 1);
    QVERIFY(!f.ended->isErrorFlagged());
    QVERIFY(!f.router.Updating());
    // Page 100 is taken in; a settled cycle takes nothing more, as with a
    // change waiting, though its request brought page 101 too.
    QCOMPARE(f.router.eepromImage().mid(100 * 16, 16), f.meter->eeprom().mid(100 * 16, 16));
    QCOMPARE(f.router.eepromImage().mid(101 * 16, 16), QByteArray(16, '\0'));
    QCOMPARE(f.router.UpdateStackCount(), 1);
    QCOMPARE(f.router.queuedWriteCount(), 1);
    QTest::qWait(50);
    QCOMPARE(f.endings, 1);
    QCOMPARE(f.requests(), (QStringList{"E100", "E101"}));
    // The next cycle takes up what this one left.
    f.ended.reset();
    QVERIFY(f.router.startCycle(false));
    f.waitForTheEnd();
    QCOMPARE(f.requests(), (QStringList{"E100", "E101", "E100", "E101", "R5", "W200"}));
}

void TestCycleInFlight::aRouterThatGoesMidCycleEndsCleanly() {
    auto f = std::make_unique<InFlight>();
    QVERIFY(f->start());
    std::thread opener = Gate::openLater(f->gate);
    const std::shared_ptr<SimulatedMeter> meter = f->meter;
    f.reset();
    opener.join();
    QTest::qWait(50); // a reply posted to the router that went is dropped
    QCOMPARE(meter->requests().size(), size_t(1));
}

// While a transfer runs, every other request would wait for all of it: they
// are refused, and changes wait. The pages it read enter the image when it
// ends.
void TestCycleInFlight::aTransferHasTheLinkToItself() {
    InFlight f;
    bool ended = false;
    QObject::connect(&f.router, &clsConnectionRouter::bulkEnded, [&] { ended = true; });
    QByteArray read;
    QVERIFY(f.router.startBulk([&read](BulkLink& link) {
        link.write(100 * 16, "ab", false);
        link.readPages({100, 101}, false,
                       [&read](qint32, const QByteArray& bytes) { read += bytes; });
    }));
    f.gate->arrived.acquire();
    QVERIFY(f.router.ReadData(16, 16, true).Busy());
    QVERIFY(f.router.PersistantWrite(240, "y", true).Busy());
    QVERIFY(f.router.ChangePowerMode(1).Busy());
    QVERIFY(f.router.readPages({1}, true, [](qint32, const QByteArray&) {}).Busy());
    QVERIFY(f.router.runBulk([](BulkLink&) {}).Busy());
    QVERIFY(!f.router.startBulk([](BulkLink&) {}));
    QVERIFY(!f.router.startCycle(false));
    f.router.RemovePlugins();
    QCOMPARE(f.router.UpdateStackCount(), 1);

    f.gate->open();
    QTRY_VERIFY(ended);
    QCOMPARE(f.requests(), (QStringList{"W1600", "E100", "E101"}));
    QCOMPARE(read.left(2), QByteArray("ab"));
    QCOMPARE(f.router.eepromImage().mid(100 * 16, 32), read);
    QVERIFY(!f.router.Updating());
    QCOMPARE(f.router.UpdateStackCount(), 0); // RemovePlugins made at the end
    QVERIFY(!f.router.ReadData(16, 16, true).isErrorFlagged());
}

// Settled (the program closes), a transfer ends after its request on the
// wire: the work sees it is stopped and asks nothing more.
void TestCycleInFlight::aSettledTransferEndsAfterItsRequest() {
    InFlight f;
    int endings = 0;
    QObject::connect(&f.router, &clsConnectionRouter::bulkEnded, [&] { ++endings; });
    QVERIFY(f.router.startBulk([](BulkLink& link) {
        for (int i = 0; i < 10 && !link.stopped(); ++i)
            link.write(1000 + 16 * i, "ab", false);
    }));
    f.gate->arrived.acquire();
    std::thread opener = Gate::openLater(f.gate);
    f.router.settleCycle();
    opener.join();
    QCOMPARE(endings, 1);
    QVERIFY(!f.router.Updating());
    QCOMPARE(f.requests(), QStringList{"W1000"});
    QTest::qWait(50); // the end posted later changes nothing
    QCOMPARE(endings, 1);
}

QTEST_GUILESS_MAIN(TestCycleInFlight)
#include "test_cycle_in_flight.moc"

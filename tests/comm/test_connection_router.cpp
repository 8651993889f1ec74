/*
 * Qt Test cases for clsConnectionRouter run against a simulated meter, most of them through
 * RouterFixture. They cover the link's default settings and the rule that the memory image is
 * served only after a power-mode change. They also cover range checks on image reads, the retry
 * and logging rules of PersistantRead and PersistantWrite, the limit of two-byte addresses, calls
 * by name in any case, and the silence of the link after KillMe. Most tests call ChangePowerMode
 * first and then clear the meter's request list, so the counts that follow see only the requests
 * under test.
 */
#include "platform/error.h"
#include "platform/late_binding.h"
#include "router_fixture.h"

#include <QTest>
#include <utility>

using namespace orvo;
using Fault = SimulatedMeter::Fault;
using Kind = SimulatedMeter::Request::Kind;

class TestConnectionRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createsTheLinkWithItsSettings();
    void imageIsNotServedBeforeAPowerModeChange();
    void getDataFromMeter_data();
    void getDataFromMeter();
    void invalidArgumentsRaise();
    void persistantReadRetriesFiveTimesAndLogs();
    void persistantReadRecoversWithinItsAttempts();
    void repeatRequestsAreNotFailures();
    void endlessRepeatsEnd();
    void persistantWriteMakesAtMostTwoAttempts();
    void writeDataAndReadDataPassThrough();
    void addressesReachTheLinkAsTwoBytes();
    void imagesStayWithinTwoByteAddresses();
    void requestsPastTwoByteAddressesAreRefused_data();
    void requestsPastTwoByteAddressesAreRefused();
    void pluginsCallItByName();
    void afterKillMeNothingReachesTheLink();
};

// A bare router without a fixture, checked for its link settings, empty image sizes and idle
// state.
void TestConnectionRouter::createsTheLinkWithItsSettings() {
    clsConnectionRouter router;
    QCOMPARE(router.link()->VendorId(), 1204);
    QCOMPARE(router.link()->ProductId(), -3534);
    QCOMPARE(router.link()->BusAddress(), 127);
    QCOMPARE(router.link()->ReplyTimeout(), 250);
    QCOMPARE(router.RAMSize(), 0);
    QCOMPARE(router.EEPROMSize(), 0);
    QVERIFY(!router.Updating());
    QCOMPARE(router.UpdateStackCount(), 0);
    QVERIFY(!router.Test().isEmpty());
}

void TestConnectionRouter::imageIsNotServedBeforeAPowerModeChange() {
    test::RouterFixture f;
    f.router.setMemSize(128, 2048);
    // Before any ChangePowerMode an image read answers NotAvailable with no data, even though
    // sizes are set.
    const PontisReply before = f.router.getDataFromMeter(0, 4, true);
    QVERIFY(before.NotAvailable());
    QVERIFY(before.data().isEmpty());
    // A failed power-mode change still opens the image for serving.
    f.meter->scheduleFault(Fault::TimeOut);
    QVERIFY(f.router.ChangePowerMode(1).isErrorFlagged());
    QVERIFY(!f.router.getDataFromMeter(0, 4, true).isErrorFlagged());
}

void TestConnectionRouter::getDataFromMeter_data() {
    QTest::addColumn<int>("ramSize");
    QTest::addColumn<int>("eepromSize");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("ram");
    QTest::addColumn<unsigned>("flags");
    // Flags 0 marks a successful read, whose data is then expected to be zeroed image bytes.
    const unsigned none = 0;
    // A length of 0 is answered Unavailable rather than as an empty success.
    QTest::newRow("length 0") << 128 << 2048 << 0 << 0 << true
                              << unsigned(PontisReply::Unavailable);
    QTest::newRow("RAM inside") << 128 << 2048 << 120 << 8 << true << none;
    // 121 + 8 = 129 passes a RAM size of 128 by one byte, so Range; 120 + 8 ends exactly at 128
    // and is accepted.
    QTest::newRow("RAM past the end")
        << 128 << 2048 << 121 << 8 << true << unsigned(PontisReply::Range);
    // 2044 + 4 = 2048 ends at the end of EEPROM; 2045 + 4 = 2049 is one byte too far.
    QTest::newRow("EEPROM ends at the end") << 128 << 2048 << 2044 << 4 << false << none;
    QTest::newRow("EEPROM one byte further")
        << 128 << 2048 << 2045 << 4 << false << unsigned(PontisReply::Range);
    QTest::newRow("EEPROM size 0") << 128 << 0 << 0 << 1 << false << unsigned(PontisReply::Range);
    // The sum 2147483647 + 2 does not fit in an int; the row expects Range, not a wrapped sum that
    // lands inside the image.
    QTest::newRow("address near int max")
        << 128 << 2048 << 2147483647 << 2 << true << unsigned(PontisReply::Range);
}

void TestConnectionRouter::getDataFromMeter() {
    QFETCH(int, ramSize);
    QFETCH(int, eepromSize);
    QFETCH(int, address);
    QFETCH(int, length);
    QFETCH(bool, ram);
    QFETCH(unsigned, flags);
    test::RouterFixture f;
    f.router.ChangePowerMode(1);
    f.router.setMemSize(ramSize, eepromSize);
    const PontisReply r = f.router.getDataFromMeter(address, qint16(length), ram);
    QCOMPARE(r.flags(), flags);
    if (flags == 0)
        QCOMPARE(r.data(), QByteArray(length, '\0'));
    // Image reads never reach the meter; the one request counted is the power-mode change.
    QCOMPARE(f.meter->requests().size(), size_t(1)); // the power mode only
}

void TestConnectionRouter::invalidArgumentsRaise() {
    test::RouterFixture f;
    f.router.ChangePowerMode(1);
    // A RAM size of 0 or below raises, although the "EEPROM size 0" row above shows an EEPROM size
    // of 0 being taken.
    QVERIFY_THROWS_EXCEPTION(Error, f.router.setMemSize(0, 2048));
    QVERIFY_THROWS_EXCEPTION(Error, f.router.setMemSize(-5, 2048));
    f.router.setMemSize(128, 2048);
    QVERIFY_THROWS_EXCEPTION(Error, f.router.getDataFromMeter(-1, 2, true));
    QVERIFY_THROWS_EXCEPTION(Error, f.router.getDataFromMeter(0, -2, true));
    QVERIFY_THROWS_EXCEPTION(Error, f.router.PersistantRead(-16, true));
    QVERIFY_THROWS_EXCEPTION(Error, f.router.WriteData(-1, "x", true));
    // None of the refused calls sent a read or a write to the meter.
    QCOMPARE(f.meter->count(Kind::Read) + f.meter->count(Kind::Write), 0);
}

void TestConnectionRouter::persistantReadRetriesFiveTimesAndLogs() {
    test::RouterFixture f;
    f.router.ChangePowerMode(1);
    // A count of -1 keeps the fault on, so every read goes unanswered.
    f.meter->scheduleFault(Fault::Silent, -1);
    f.meter->clearRequests();
    const PontisReply r = f.router.PersistantRead(32, true);
    QVERIFY(r.isErrorFlagged() && r.TimeOutError());
    // Five attempts in all, each logged with its attempt number and the final reply's error and
    // debug texts.
    QCOMPARE(f.meter->count(Kind::Read), 5);
    const QStringList log = f.logMessages();
    QCOMPARE(log.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(
            log[i],
            QStringLiteral("Retry: %1 %2 %3").arg(i + 1).arg(r.errorString(), r.DebugString()));
    // Without retry logging the same failure leaves the log alone.
    f.router.setRetryLogging(false);
    f.router.PersistantRead(32, true);
    QCOMPARE(f.logMessages().size(), 5);
}

void TestConnectionRouter::persistantReadRecoversWithinItsAttempts() {
    test::RouterFixture f;
    f.router.ChangePowerMode(1);
    // Four timeouts and then an answer: the fifth read succeeds with one 16-byte page, and only
    // the four failures are logged.
    f.meter->scheduleFault(Fault::TimeOut, 4);
    f.meter->clearRequests();
    const PontisReply r = f.router.PersistantRead(16 * 2, false);
    QVERIFY(!r.isErrorFlagged());
    QCOMPARE(r.data().size(), 16);
    QCOMPARE(f.meter->count(Kind::Read), 5);
    QCOMPARE(f.logMessages().size(), 4);
}

void TestConnectionRouter::repeatRequestsAreNotFailures() {
    test::RouterFixture f;
    f.router.ChangePowerMode(1);
    // Seven repeat answers and then a real one give 8 requests, each after the first marked as a
    // repeat. Repeats are not counted as failed attempts and are not logged.
    f.meter->scheduleFault(Fault::Repeat, 7);
    f.meter->clearRequests();
    const PontisReply r = f.router.PersistantRead(0, true);
    QVERIFY(!r.isErrorFlagged());
    const auto& requests = f.meter->requests();
    QCOMPARE(requests.size(), size_t(8));
    QVERIFY(!requests.front().repeat);
    for (size_t i = 1; i < requests.size(); ++i)
        QVERIFY(requests[i].repeat);
    QVERIFY(f.logMessages().isEmpty());
}

void TestConnectionRouter::endlessRepeatsEnd() {
    test::RouterFixture f;
    f.router.ChangePowerMode(1);
    f.meter->scheduleFault(Fault::Repeat, -1);
    f.meter->clearRequests();
    const PontisReply r = f.router.PersistantRead(0, true);
    QVERIFY(r.isErrorFlagged() && r.RepeatRequest());
    // With endless repeats the router stops after MaxRepeatRequests reads, reports RepeatRequest
    // and logs a single line.
    QCOMPARE(f.meter->count(Kind::Read), clsConnectionRouter::MaxRepeatRequests);
    QCOMPARE(f.logMessages().size(), 1);
    QVERIFY(f.logMessages().front().startsWith("Retry: repeat limit"));
}

void TestConnectionRouter::persistantWriteMakesAtMostTwoAttempts() {
    test::RouterFixture f;
    f.router.ChangePowerMode(1);
    f.meter->scheduleFault(Fault::WriteFail, -1);
    f.meter->clearRequests();
    QVERIFY(f.router.PersistantWrite(100, "ab", false).isErrorFlagged());
    // With every write failing, PersistantWrite gives up after two writes.
    QCOMPARE(f.meter->count(Kind::Write), 2);
    f.meter->resetFaults();
    // One failed write and then a good one: still two writes, and the bytes land in the meter's
    // EEPROM.
    f.meter->scheduleFault(Fault::WriteFail, 1);
    f.meter->clearRequests();
    QVERIFY(!f.router.PersistantWrite(100, "ab", false).isErrorFlagged());
    QCOMPARE(f.meter->count(Kind::Write), 2);
    QCOMPARE(f.meter->eeprom().mid(100, 2), QByteArray("ab"));
    // Writes do not touch the image.
    f.router.setMemSize(128, 2048);
    QCOMPARE(f.router.getDataFromMeter(100, 2, false).data(), QByteArray(2, '\0'));
}

void TestConnectionRouter::writeDataAndReadDataPassThrough() {
    test::RouterFixture f;
    f.router.ChangePowerMode(1);
    f.router.setMemSize(128, 2048);
    f.meter->scheduleFault(Fault::WriteFail, 1);
    f.meter->clearRequests();
    // WriteData makes exactly one attempt.
    QVERIFY(f.router.WriteData(20, "\x01\x02", true).isErrorFlagged());
    QCOMPARE(f.meter->count(Kind::Write), 1);
    // The fault was set for a single write, so the second call succeeds.
    QVERIFY(!f.router.WriteData(20, "\x01\x02", true).isErrorFlagged());
    const PontisReply r = f.router.ReadData(20, 2, true);
    QCOMPARE(r.data(), QByteArray("\x01\x02"));
    // ReadData fetched the written bytes from the meter, but the image at the same address still
    // holds zeros.
    QCOMPARE(f.router.getDataFromMeter(20, 2, true).data(), QByteArray(2, '\0'));
}

void TestConnectionRouter::addressesReachTheLinkAsTwoBytes() {
    test::RouterFixture f;
    f.router.ChangePowerMode(1);
    f.meter->clearRequests();
    // Both 0x1234 and 0xFFFF, the top of the two-byte range, arrive at the meter unchanged.
    f.router.WriteData(0x1234, "z", false);
    QCOMPARE(f.meter->requests().back().address, 0x1234);
    f.router.WriteData(0xFFFF, "z", false);
    QCOMPARE(f.meter->requests().back().address, 0xFFFF);
}

void TestConnectionRouter::imagesStayWithinTwoByteAddresses() {
    test::RouterFixture f;
    // 65536 bytes is the largest size taken for either memory; 65537 for either is refused, with
    // the number in the message.
    f.router.setMemSize(65536, 65536);
    QCOMPARE(f.router.eepromImage().size(), 65536);
    for (const auto& [ram, eeprom] : {std::pair{65537, 0}, std::pair{128, 65537}}) {
        try {
            f.router.setMemSize(ram, eeprom);
            QFAIL("accepted");
        } catch (const Error& e) {
            QVERIFY2(e.description().contains("65537"), qPrintable(e.description()));
        }
    }
    QCOMPARE(f.router.RAMSize(), 65536); // unchanged by the refusals
    // So no page at or past 64 KiB can be registered.
    f.router.RegisterRead(4096, false, nullptr, 500);
    QCOMPARE(f.logMessages().filter("RegisterRead refused: Page 4096").size(), 1);
}

enum class Direct { ReadData, PersistantRead, WriteData, PersistantWrite };

void TestConnectionRouter::requestsPastTwoByteAddressesAreRefused_data() {
    QTest::addColumn<Direct>("request");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("length"); // ReadData 0: one page
    QTest::addColumn<bool>("refused");
    QTest::newRow("ReadData ending at 64 KiB") << Direct::ReadData << 65535 << 1 << false;
    QTest::newRow("ReadData one past") << Direct::ReadData << 65535 << 2 << true;
    // 65520 + 16 = 65536 ends at the top; 65521 would end one byte past it.
    QTest::newRow("ReadData page at the top") << Direct::ReadData << 65520 << 0 << false;
    QTest::newRow("ReadData page one past") << Direct::ReadData << 65521 << 0 << true;
    QTest::newRow("ReadData at 65536") << Direct::ReadData << 65536 << 1 << true;
    QTest::newRow("PersistantRead top page") << Direct::PersistantRead << 65520 << 16 << false;
    // 65552 is page 4097, wholly past the top.
    QTest::newRow("PersistantRead 65552") << Direct::PersistantRead << 65552 << 16 << true;
    QTest::newRow("WriteData ending at 64 KiB") << Direct::WriteData << 65534 << 2 << false;
    QTest::newRow("WriteData one past") << Direct::WriteData << 65535 << 2 << true;
    QTest::newRow("PersistantWrite ending at 64 KiB")
        << Direct::PersistantWrite << 65535 << 1 << false;
    QTest::newRow("PersistantWrite at 65536") << Direct::PersistantWrite << 65536 << 1 << true;
}

void TestConnectionRouter::requestsPastTwoByteAddressesAreRefused() {
    QFETCH(Direct, request);
    QFETCH(int, address);
    QFETCH(int, length);
    QFETCH(bool, refused);
    test::RouterFixture f;
    // A meter of 64 KiB in each memory, so that only the address limit can refuse. The transport
    // is set again because the fixture's transport still holds the first meter.
    f.meter = std::make_shared<SimulatedMeter>(65536, 65536);
    f.meter->setManualClock(true);
    f.router.link()->setTransport(std::make_unique<SimulatorTransport>(f.meter));
    f.router.ChangePowerMode(1);
    f.meter->clearRequests();
    const QByteArray data(length, 'x');
    PontisReply reply;
    switch (request) {
    case Direct::ReadData:
        reply = f.router.ReadData(address, quint8(length), true);
        break;
    case Direct::PersistantRead:
        reply = f.router.PersistantRead(address, true);
        break;
    case Direct::WriteData:
        reply = f.router.WriteData(address, data, true);
        break;
    case Direct::PersistantWrite:
        reply = f.router.PersistantWrite(address, data, true);
        break;
    }
    QCOMPARE(reply.RangeError(), refused);
    QCOMPARE(reply.isErrorFlagged(), refused);
    // A refused request never reaches the meter, and an accepted one leaves at least one request.
    QCOMPARE(f.meter->requests().empty(), refused);
}

void TestConnectionRouter::pluginsCallItByName() {
    test::RouterFixture f;
    QObject* router = &f.router;
    // Method names in any case reach the router's members. Shorts of -1 stand where a true flag is
    // expected.
    platform::invoke(router, "changepowermode", {1});
    platform::invoke(router, "SETMEMSIZE", {128, 2048});
    f.meter->poke(true, 16, QByteArray::fromHex("0190"));
    platform::invoke(router, "PersistantRead", {16, QVariant::fromValue<short>(-1)});
    const QVariant reply =
        platform::invoke(router, "getDataFromMeter",
                         {16, QVariant::fromValue<short>(2), QVariant::fromValue<short>(-1)});
    // The image holds what the router read last; here nothing was copied yet.
    QCOMPARE(platform::getProperty(reply, "isErrorFlagged").toInt(), 0);
    // Properties of the reply are also read by name; the data is as long as the short 2 that was
    // asked for.
    QCOMPARE(platform::getProperty(reply, "data").toByteArray().size(), 2);
}

void TestConnectionRouter::afterKillMeNothingReachesTheLink() {
    test::RouterFixture f;
    f.router.ChangePowerMode(1);
    f.meter->clearRequests();
    f.router.KillMe();
    // After KillMe each request answers NotAvailable, including a power-mode change.
    QVERIFY(f.router.PersistantRead(0, true).NotAvailable());
    QVERIFY(f.router.WriteData(0, "x", true).NotAvailable());
    QVERIFY(f.router.ChangePowerMode(0).NotAvailable());
    f.router.Disconnect();
    // Not even Disconnect sent anything to the meter.
    QVERIFY(f.meter->requests().empty());
}

// Runs without a GUI; the moc include supplies the meta-object for the test slots declared in this
// file.
QTEST_GUILESS_MAIN(TestConnectionRouter)
#include "test_connection_router.moc"

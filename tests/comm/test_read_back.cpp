#include "cycle_fixture.h"

#include <QTest>

using namespace orvo;

class TestReadBack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyReaderOfAPageIsTold();
    void manyReadersComingAndGoing();
    void refusedWhileACycleRuns();
    void stopsAtThePageThatCannotBeRead();
};

// A page read once stays unread by the cycle; after a read-back its reader is
// told again, as are the periodic readers, and nobody who has gone.
void TestReadBack::everyReaderOfAPageIsTold() {
    test::CycleFixture f;
    f.reg(2, false, "Once", 0);
    f.reg(2, false, "Often", 60000);
    f.reg(3, false, "Other", 0);
    f.reg(2, false, "Gone", 0);
    f.router.UpdateMemoryEvent(false);
    f.router.UpdateMemoryEvent(false);
    f.drop("Gone");
    f.router.UpdateMemoryEvent(false);
    f.journal.clear();

    f.meter->poke(false, 32, QByteArray::fromHex("ABCD"));
    const size_t before = f.meter->requests().size();
    const PontisReply reply = f.router.readBackPages({2}, false);
    QVERIFY(!reply.isErrorFlagged());
    QCOMPARE(f.requests(before), QStringList{"E2"});
    QCOMPARE(f.router.getDataFromMeter(32, 2, false).data(), QByteArray::fromHex("ABCD"));
    QVERIFY(f.journal.isEmpty()); // told at the start of the next cycle
    f.router.UpdateMemoryEvent(false);
    QCOMPARE(f.journal, (QStringList{"Once:UpdateValue(2)", "Often:UpdateValue(2)"}));

    f.router.RemovePlugins();
    f.journal.clear();
    QVERIFY(!f.router.readBackPages({2}, false).isErrorFlagged());
    f.router.UpdateMemoryEvent(false);
    QVERIFY(f.journal.isEmpty());
}

// Enough readers that those gone are swept out between registrations; each one
// left is told once, in the order of its first registration.
void TestReadBack::manyReadersComingAndGoing() {
    test::CycleFixture f;
    const auto name = [](int i) { return QStringLiteral("R%1").arg(i); };
    const auto registerAll = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (i % 3 != 0 || i >= 100)
                f.reg(2, false, name(i), 60000);
    };
    for (int i = 0; i < 100; ++i)
        f.reg(2, false, name(i), 60000);
    for (int i = 0; i < 100; i += 3)
        f.drop(name(i));
    registerAll(0, 300);
    registerAll(0, 300);
    QVERIFY(!f.router.readBackPages({2}, false).isErrorFlagged());
    f.journal.clear();
    f.router.UpdateMemoryEvent(false);
    QStringList told;
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 0 || i >= 100)
            told << name(i) + ":UpdateValue(2)";
    QCOMPARE(f.journal, told);
}

void TestReadBack::refusedWhileACycleRuns() {
    test::CycleFixture f;
    f.reg(1, false, "A", 500);
    f.router.UpdateMemoryEvent(false);
    PontisReply inside;
    f.owner("A")->onUpdate = [&] { inside = f.router.readBackPages({1}, false); };
    const size_t before = f.meter->requests().size();
    f.router.UpdateMemoryEvent(false);
    QVERIFY(inside.Busy());
    QCOMPARE(f.requests(before), QStringList{"E1"}); // the cycle's own read only
}

void TestReadBack::stopsAtThePageThatCannotBeRead() {
    test::CycleFixture f;
    f.meter->poke(false, 16, QByteArray(16, '\x11'));
    f.meter->poke(false, 48, QByteArray(16, '\x33'));
    const size_t before = f.meter->requests().size();
    // Page 200 lies past the 2048-byte EEPROM: refused without a request.
    const PontisReply reply = f.router.readBackPages({1, 200, 3}, false);
    QVERIFY(reply.isErrorFlagged());
    QCOMPARE(f.requests(before), QStringList{"E1"});
    QCOMPARE(f.router.eepromImage().mid(16, 16), QByteArray(16, '\x11'));
    QVERIFY(f.router.eepromImage().mid(48, 16) != QByteArray(16, '\x33'));
    QVERIFY(!f.router.Updating());
}

QTEST_GUILESS_MAIN(TestReadBack)
#include "test_read_back.moc"

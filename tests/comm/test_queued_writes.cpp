// How a queued write ends: done, failed or of unknown outcome, each exactly
// once, told to its owner and named in the log.
#include "cycle_fixture.h"

#include <QTest>

using namespace orvo;
using orvo::test::CycleFixture;
using Fault = SimulatedMeter::Fault;

namespace {

// Faults armed on the simulated meter before the first cycle: "refuse N",
// "silence N" and "lose N" (the write made, its answer lost); N requests, -1
// until reset.
void arm(CycleFixture& f, const QString& faults) {
    for (const QString& fault : faults.split(',', Qt::SkipEmptyParts)) {
        const QStringList words = fault.trimmed().split(' ');
        const Fault kind = words[0] == "refuse" ? Fault::WriteFail
                           : words[0] == "lose" ? Fault::ReplyLost
                                                : Fault::TimeOut;
        f.meter->scheduleFault(kind, words[1].toInt());
    }
}

// Entries of the log about queued writes.
QStringList writeLines(CycleFixture& f) {
    return f.logMessages().filter(QRegularExpression("^Queued write|WriteFailed"));
}

const QString Refused = "Write to meter failed";
const QString Silent = "Meter did not answer";
const QString Bytes = "EEPROM address 100 (2 bytes: 64 64)";

} // namespace

class TestQueuedWrites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWriteEndsOnceWhateverTheMeterAnswers_data();
    void aWriteEndsOnceWhateverTheMeterAnswers();
    void pendingWritesEndWithTheConnection_data();
    void pendingWritesEndWithTheConnection();
    void anOwnerThatRaisesOrQueuesAgainLosesNothing();
    void aReadRegisteredWhileToldOfTheRemovalGoesToo();
};

void TestQueuedWrites::aWriteEndsOnceWhateverTheMeterAnswers_data() {
    QTest::addColumn<QString>("faults");
    QTest::addColumn<QStringList>("heard"); // over five cycles
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("written"); // what the meter holds afterwards

    QTest::newRow("acknowledged") << "" << QStringList{"A:WriteIsDone(100)"} << QStringList{}
                                  << true;
    QTest::newRow("no answer once, then acknowledged")
        << "silence 1" << QStringList{"A:WriteIsDone(100)"} << QStringList{} << true;
    QTest::newRow("refused every time: failed")
        << "refuse -1" << QStringList{"A:WriteFailed(100: " + Refused + ")"}
        << QStringList{"Queued write to " + Bytes +
                       " failed, given up after 2 failed cycles: " + Refused}
        << false;
    QTest::newRow("never answered: unknown, not done")
        << "silence -1" << QStringList{"A:WriteFailed(100: Outcome unknown: " + Silent + ")"}
        << QStringList{"Queued write to " + Bytes +
                       " outcome unknown (sent, no answer), given up after 2 failed cycles: " +
                       Silent}
        << false;
    QTest::newRow("made, answer lost: unknown, not done")
        << "lose -1" << QStringList{"A:WriteFailed(100: Outcome unknown: " + Silent + ")"}
        << QStringList{"Queued write to " + Bytes +
                       " outcome unknown (sent, no answer), given up after 2 failed cycles: " +
                       Silent}
        << true;
    // The first attempt may have reached the meter: a later refusal does not
    // make the write a plain failure.
    QTest::newRow("unanswered, then refused: unknown")
        << "silence 1, refuse -1"
        << QStringList{"A:WriteFailed(100: Outcome unknown: " + Refused + ")"}
        << QStringList{"Queued write to " + Bytes +
                       " outcome unknown (sent, no answer), given up after 2 failed cycles: " +
                       Refused}
        << false;
}

void TestQueuedWrites::aWriteEndsOnceWhateverTheMeterAnswers() {
    QFETCH(QString, faults);
    CycleFixture f;
    f.queue(100, "A");
    arm(f, faults);
    for (int i = 0; i < 5; ++i)
        f.router.UpdateMemoryEvent(false);
    QTEST(f.journal, "heard");
    QTEST(writeLines(f), "log");
    QTEST(f.meter->eeprom().mid(100, 2) == QByteArray(2, char(100)), "written");
    QCOMPARE(f.queueState(), "0/10");
}

void TestQueuedWrites::pendingWritesEndWithTheConnection_data() {
    QTest::addColumn<QString>("faults");
    QTest::addColumn<bool>("removePlugins"); // else endQueuedWrites
    QTest::addColumn<QStringList>("heard");  // when the connection ends
    QTest::addColumn<QStringList>("log");

    const QString lost = "Lost connection to ORVO interface";
    const QString removed = "Registrations removed before the write was made";
    QTest::newRow("never tried") << "" << false << QStringList{"A:WriteFailed(100: " + lost + ")"}
                                 << QStringList{"Queued write to " + Bytes +
                                                " failed, ended unconfirmed: " + lost};
    QTest::newRow("refused once") << "refuse 2" << false
                                  << QStringList{"A:WriteFailed(100: " + lost + ")"}
                                  << QStringList{"Queued write to " + Bytes +
                                                 " failed, ended unconfirmed: " + lost};
    QTest::newRow("sent without an answer")
        << "silence 2" << false << QStringList{"A:WriteFailed(100: Outcome unknown: " + lost + ")"}
        << QStringList{"Queued write to " + Bytes +
                       " outcome unknown (sent, no answer), ended unconfirmed: " + lost};
    QTest::newRow("dropped by RemovePlugins")
        << "silence 2" << true
        << QStringList{"A:WriteFailed(100: Outcome unknown: " + removed + ")"}
        << QStringList{"Queued write to " + Bytes +
                       " outcome unknown (sent, no answer), ended unconfirmed: " + removed};
}

void TestQueuedWrites::pendingWritesEndWithTheConnection() {
    QFETCH(QString, faults);
    QFETCH(bool, removePlugins);
    CycleFixture f;
    // B's write is done before the end: it is not told again.
    f.queue(101, "B");
    f.router.UpdateMemoryEvent(false);
    f.queue(100, "A");
    arm(f, faults);
    if (!faults.isEmpty())
        QVERIFY(f.router.UpdateMemoryEvent(false).isErrorFlagged());
    f.journal.clear();
    if (removePlugins)
        f.router.RemovePlugins();
    else
        f.router.endQueuedWrites("Lost connection to ORVO interface");
    QTEST(f.journal, "heard");
    QTEST(writeLines(f), "log");
    QCOMPARE(f.queueState(), "0/10");
    // Told once: nothing is left to end or to write.
    f.journal.clear();
    f.meter->resetFaults();
    f.router.RemovePlugins();
    f.meter->clearRequests();
    f.router.UpdateMemoryEvent(false);
    QCOMPARE(f.journal, QStringList{});
    QCOMPARE(f.requests(), QStringList{});
}

void TestQueuedWrites::anOwnerThatRaisesOrQueuesAgainLosesNothing() {
    CycleFixture f;
    f.queue(100, "A");
    f.queue(102, "B");
    f.owner("A")->onWriteFailed = [] { throw std::runtime_error("boom"); };
    f.owner("B")->onWriteFailed = [&f] { f.queue(104, "B"); };
    f.router.endQueuedWrites("Disconnected");
    QCOMPARE(f.journal,
             (QStringList{"A:WriteFailed(100: Disconnected)", "B:WriteFailed(102: Disconnected)"}));
    QVERIFY(writeLines(f).contains("WriteFailed of A raised an error: boom"));
    // The write queued while B was told belongs to what comes next.
    f.journal.clear();
    f.router.UpdateMemoryEvent(false);
    QCOMPARE(f.journal, QStringList{"B:WriteIsDone(104)"});
}

// An owner told of its ended write may ask to read the value again; when
// the end comes from RemovePlugins, that read must not outlive the removal.
void TestQueuedWrites::aReadRegisteredWhileToldOfTheRemovalGoesToo() {
    CycleFixture f;
    f.queue(100, "A");
    f.owner("A")->onWriteFailed = [&f] { f.router.RegisterRead(6, false, f.owner("A"), 0); };
    f.router.RemovePlugins();
    QCOMPARE(f.journal, QStringList{"A:WriteFailed(100: Registrations removed before the write "
                                    "was made)"});
    f.journal.clear();
    f.meter->clearRequests();
    f.router.UpdateMemoryEvent(false);
    QCOMPARE(f.journal, QStringList{});
    QCOMPARE(f.requests(), QStringList{});
}

QTEST_MAIN(TestQueuedWrites)
#include "test_queued_writes.moc"

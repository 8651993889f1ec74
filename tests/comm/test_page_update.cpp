/*
 * These tests check clsPageUpdate, which holds a page's list of owners, its update interval, and a
 * counter. The interval stays at the smallest value any owner or caller has asked for. Each
 * IncreaseOrReset call adds a step to the counter, and the call reports whether the page is due,
 * clearing the counter when it is.
 */
#include "comm/page_update.h"
#include "platform/error.h"

#include <QTest>
#include <limits>

using namespace orvo;

class TestPageUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addOwner_data();
    void addOwner();
    void increaseOrReset_data();
    void increaseOrReset();
    void clearOwners();
};

// The owners column indexes three QObjects, with -1 meaning a null owner. An owner added again is
// not listed a second time, and the interval only ever goes down. In the row of -1, -1, 0, the
// null owner is listed once, followed by object 0.
void TestPageUpdate::addOwner_data() {
    QTest::addColumn<int>("startFreq");
    QTest::addColumn<QList<int>>("owners"); // index into three objects, -1 for none
    QTest::addColumn<QList<int>>("freqs");
    QTest::addColumn<QList<int>>("listed"); // the owner records afterwards
    QTest::addColumn<int>("freq");
    QTest::newRow("distinct owners in order")
        << 2000 << QList<int>{0, 1, 2} << QList<int>{2000, 3000, 2000} << QList<int>{0, 1, 2}
        << 2000;
    QTest::newRow("the same owner again only lowers the interval")
        << 2000 << QList<int>{0, 0} << QList<int>{2000, 500} << QList<int>{0} << 500;
    QTest::newRow("a longer interval does not raise it")
        << 500 << QList<int>{0, 1} << QList<int>{500, 2000} << QList<int>{0, 1} << 500;
    QTest::newRow("no owner is listed once")
        << 0 << QList<int>{-1, -1, 0} << QList<int>{0, 0, 0} << QList<int>{-1, 0} << 0;
}

void TestPageUpdate::addOwner() {
    QFETCH(int, startFreq);
    QFETCH(QList<int>, owners);
    QFETCH(QList<int>, freqs);
    QFETCH(QList<int>, listed);
    QObject objects[3];
    // This maps a column index to its object, or to a null pointer for -1.
    const auto object = [&](int i) { return i < 0 ? nullptr : &objects[i]; };
    clsPageUpdate page;
    page.UpdateFreq(startFreq);
    for (qsizetype i = 0; i < owners.size(); ++i)
        page.AddOwner(clsUpdateOwner(object(owners[i]), freqs[i]));
    QCOMPARE(page.OwnerCount(), listed.size());
    for (qsizetype i = 0; i < listed.size(); ++i)
        QCOMPARE(page.getOwner(qint32(i)), object(listed[i]));
    QTEST(page.UpdateFreq(), "freq");
}

// The step is 500. In the not-yet row, 0 + 500 is below 1000, so the page is not due and the
// counter stays at 500. In the past-due row, 500 + 500 passes 700, so the page is due and the
// counter goes back to 0 rather than keeping the 300 left over.
void TestPageUpdate::increaseOrReset_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("freq");
    QTest::addColumn<bool>("due");
    QTest::addColumn<int>("after");
    constexpr int max = std::numeric_limits<qint32>::max();
    QTest::newRow("not yet") << 0 << 1000 << false << 500;
    QTest::newRow("exactly due") << 500 << 1000 << true << 0;
    QTest::newRow("past due: the rest is dropped") << 500 << 700 << true << 0;
    QTest::newRow("served one-shot is always due") << 0 << -1 << true << 0;
    // The counter max - 100 plus a step of 500 would go past the qint32 maximum, yet the page is
    // expected to be due with the counter at 0.
    QTest::newRow("a huge interval does not overflow") << max - 100 << max << true << 0;
}

void TestPageUpdate::increaseOrReset() {
    QFETCH(int, count);
    QFETCH(int, freq);
    clsPageUpdate page;
    page.UpdateFreq(freq);
    page.Count(count);
    QTEST(page.IncreaseOrReset(500), "due");
    QTEST(page.Count(), "after");
}

// After ClearOwners, the interval goes back to 10000 despite the owner's 500, and asking for owner
// 0 of the empty list throws Error.
void TestPageUpdate::clearOwners() {
    QObject owner;
    clsPageUpdate page;
    page.AddOwner(clsUpdateOwner(&owner, 500));
    page.ClearOwners();
    QCOMPARE(page.OwnerCount(), 0);
    QCOMPARE(page.UpdateFreq(), 10000);
    QVERIFY_THROWS_EXCEPTION(Error, page.getOwner(0));
}

QTEST_GUILESS_MAIN(TestPageUpdate)
#include "test_page_update.moc"

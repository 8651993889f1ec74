#include "comm/page_readers.h"

#include <QTest>
#include <memory>
#include <vector>

using namespace orvo;

// The router tells each reader of a page once whatever this list holds, so a
// reader listed twice, or one lost in a sweep, shows only here.
class TestPageReaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachReaderListedOnceInFirstOrder_data();
    void eachReaderListedOnceInFirstOrder();
};

void TestPageReaders::eachReaderListedOnceInFirstOrder_data() {
    QTest::addColumn<int>("readers");   // registering objects 0 .. readers - 1
    QTest::addColumn<int>("rounds");    // each registers its page this often
    QTest::addColumn<int>("dropEvery"); // then every n-th object goes (0: none)
    QTest::addColumn<int>("newcomers"); // and this many new objects register
    QTest::newRow("a few, again and again") << 3 << 5 << 0 << 0;
    QTest::newRow("past a sweep, again and again") << 150 << 3 << 0 << 0;
    QTest::newRow("gone ones swept, the rest kept in order") << 150 << 2 << 3 << 0;
    QTest::newRow("newcomers after a sweep, once each") << 150 << 2 << 2 << 200;
}

void TestPageReaders::eachReaderListedOnceInFirstOrder() {
    QFETCH(int, readers);
    QFETCH(int, rounds);
    QFETCH(int, dropEvery);
    QFETCH(int, newcomers);
    std::vector<std::unique_ptr<QObject>> objects;
    for (int i = 0; i < readers; ++i)
        objects.push_back(std::make_unique<QObject>());
    PageReaders list;
    const auto registerAll = [&] {
        for (const auto& o : objects)
            if (o) {
                list.remember(7, true, o.get());
                list.remember(7, false, o.get()); // another page: listed apart
            }
    };
    for (int r = 0; r < rounds; ++r)
        registerAll();
    if (dropEvery > 0)
        for (size_t i = 0; i < objects.size(); i += size_t(dropEvery))
            objects[i].reset();
    for (int i = 0; i < newcomers; ++i)
        objects.push_back(std::make_unique<QObject>());
    for (int r = 0; r < rounds; ++r)
        registerAll();

    std::vector<QObject*> expected;
    for (const auto& o : objects)
        if (o)
            expected.push_back(o.get());
    std::vector<QObject*> told;
    list.forEachOf(7, true, [&](const QPointer<QObject>& o) { told.push_back(o.data()); });
    QCOMPARE(told, expected);
    // Both pages of every object left, and gone ones not beyond what a sweep leaves.
    QVERIFY(list.size() >= 2 * expected.size());
    QVERIFY(list.size() <= 2 * objects.size());
}

QTEST_GUILESS_MAIN(TestPageReaders)
#include "test_page_readers.moc"

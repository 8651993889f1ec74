// The trend's sample store, its reduction to pixel columns and its CSV file,
// without a window or a meter.
#include "kymo/recording.h"
#include "kymo/sample_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

using kymo::Recording;
using kymo::SampleStore;

namespace {

// A quiet NaN stands for a failed read. The store and the reduction must carry it through as a
// break in the line.
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// Keeps only the values, in order, so that a comparison checks what was stored and not when.
QList<double> ys(const QList<QPointF>& points) {
    QList<double> out;
    for (const QPointF& p : points)
        out << p.y();
    return out;
}

// Skips NaN breaks. An empty list, or one holding only NaN, gives positive infinity.
double lowest(const QList<QPointF>& points) {
    double low = std::numeric_limits<double>::infinity();
    for (const QPointF& p : points)
        if (!std::isnan(p.y()))
            low = std::min(low, p.y());
    return low;
}

// Skips NaN breaks. An empty list, or one holding only NaN, gives negative infinity.
double highest(const QList<QPointF>& points) {
    double high = -std::numeric_limits<double>::infinity();
    for (const QPointF& p : points)
        if (!std::isnan(p.y()))
            high = std::max(high, p.y());
    return high;
}

} // namespace

class TestSampleStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recentRowsAreKeptAsTheyCame();
    void olderRowsKeepTheirMinimumAndMaximum();
    void historyBeyondADayIsDropped();
    void aFailedReadStaysABreak();
    void decimatingKeepsExtremesAndBreaks();
    void aWideViewOfRecentRowsKeepsExtremesAndBreaks();
    void aRecordingHasAHeaderAndWholeRows();
    void fileNamesHoldNoPathCharacters();
};

void TestSampleStore::recentRowsAreKeptAsTheyCame() {
    // Ten rows 500 ms apart span 4500 ms, which is under the 10000 passed second. So every row
    // stays as it came and no bucket is made.
    SampleStore store(2, 10000, 1000, 60000);
    for (int i = 0; i < 10; ++i)
        store.append(i * 500, {double(i), -double(i)});
    QCOMPARE(store.rowCount(), 10u);
    QCOMPARE(store.bucketCount(), 0u);
    // Both ends of the range count: the rows at 1000, 1500 and 2000 ms are i = 2, 3 and 4, and the
    // second series holds -i.
    QCOMPARE(ys(store.points(1, 1000, 2000)), (QList<double>{-2, -3, -4}));
    // The last append was at 9 * 500 ms.
    QCOMPARE(store.latestTime(), 4500);
}

// A spike between two quiet stretches survives folding into buckets.
void TestSampleStore::olderRowsKeepTheirMinimumAndMaximum() {
    SampleStore store(1, 10000, 5000, 3600000);
    for (int i = 0; i < 1000; ++i) {
        // The spike at i = 37 lands at 18500 ms and the dip at i = 311 at 155500 ms. Every other
        // value lies from 400 to 406.
        const double v = i == 37 ? 900.0 : i == 311 ? -50.0 : 400.0 + (i % 7);
        store.append(i * 500, {v});
    }
    // With rows 500 ms apart, 10000 ms held as rows is 20 intervals, which is at most 21 rows. The
    // older rows must have been folded.
    QVERIFY(store.rowCount() <= 21u);
    QVERIFY(store.bucketCount() > 0);
    const QList<QPointF> all = store.points(0, 0, 1000 * 500);
    QCOMPARE(highest(all), 900.0);
    QCOMPARE(lowest(all), -50.0);
    // Reduced for a narrow chart straight from the store, as from a copy.
    QCOMPARE(store.reduced(0, 0, 1000 * 500, 20), kymo::decimate(all, 0, 1000 * 500, 20));
    QCOMPARE(highest(store.reduced(0, 0, 1000 * 500, 20)), 900.0);
    // The spike's bucket, and only that, reaches 900.
    const QList<QPointF> around = store.points(0, 15000, 20000);
    QCOMPARE(highest(around), 900.0);
    // Between 30000 and 40000 ms only quiet values lie, and their highest is 400 + 6.
    QCOMPARE(highest(store.points(0, 30000, 40000)), 406.0);
}

void TestSampleStore::historyBeyondADayIsDropped() {
    const std::int64_t day = 24 * 3600 * 1000LL;
    // Ten minutes kept as rows, 10 s buckets, and a day of history, fed two days of rows.
    SampleStore store(3, 600000, 10000, day);
    for (std::int64_t t = 0; t <= 2 * day; t += 500)
        store.append(t, {1.0, 2.0, 3.0});
    // 600000 ms at 500 ms apart is 1200 intervals, so at most 1201 rows. The buckets may be at
    // most a day's 8640 of 10000 ms, plus two.
    QVERIFY(store.rowCount() <= 1201u);
    QVERIFY(store.bucketCount() <= std::size_t(day / 10000) + 2);
    // After two days the first day is gone, allowing up to 20000 ms, two buckets, of slack.
    QVERIFY(store.earliestTime() >= day - 20000);
}

void TestSampleStore::aFailedReadStaysABreak() {
    // Only 2000 ms are held as rows here. Appending up to 10000 ms later folds the rows at 0 to
    // 1000 ms into buckets.
    SampleStore store(2, 2000, 1000, 60000);
    store.append(0, {1.0, 1.0});
    store.append(500, {Nan, 2.0});
    store.append(1000, {3.0, 3.0});
    // The failed read is NaN in the first series only. The second series at the same instant keeps
    // its value.
    QVERIFY(std::isnan(store.points(0, 0, 1000).at(1).y()));
    QVERIFY(!std::isnan(store.points(1, 0, 1000).at(1).y()));
    // Folded into a bucket, the break is still there.
    for (int t = 1500; t <= 10000; t += 500)
        store.append(t, {4.0, 4.0});
    const QList<QPointF> old = store.points(0, 0, 1000);
    QVERIFY(
        std::any_of(old.begin(), old.end(), [](const QPointF& p) { return std::isnan(p.y()); }));
    const QList<QPointF> other = store.points(1, 0, 1000);
    QVERIFY(std::none_of(other.begin(), other.end(),
                         [](const QPointF& p) { return std::isnan(p.y()); }));
}

void TestSampleStore::decimatingKeepsExtremesAndBreaks() {
    QList<QPointF> points;
    for (int i = 0; i < 172800; ++i)
        points.append(QPointF(i * 500.0, i == 100000 ? 5000.0 : i == 7 ? -1.0 : 400.0 + i % 13));
    points[50000].setY(Nan);
    // 172800 points 500 ms apart fill a day, reduced to 800 columns.
    const QList<QPointF> few = kymo::decimate(points, 0, 172800 * 500.0, 800);
    // At most five points per column are allowed.
    QVERIFY(few.size() <= 5 * 800);
    QCOMPARE(highest(few), 5000.0);
    QCOMPARE(lowest(few), -1.0);
    // The one NaN must come through once: as a break, neither lost nor repeated.
    QCOMPARE(
        std::count_if(few.begin(), few.end(), [](const QPointF& p) { return std::isnan(p.y()); }),
        1);
    // The reduced points must still run forward in time.
    for (int i = 1; i < few.size(); ++i)
        QVERIFY(few[i].x() >= few[i - 1].x());
}

// A day held as it came, seen at 600 columns: read through buckets, the
// reduction still holds each extreme, the break, and the order of time.
void TestSampleStore::aWideViewOfRecentRowsKeepsExtremesAndBreaks() {
    const std::int64_t day = 24 * 3600 * 1000LL;
    // The whole day is held as rows, read back through 10 s buckets.
    SampleStore store(2, day, 10000, day);
    for (std::int64_t t = 0; t <= day; t += 500) {
        // The spike at 40000500 ms and the dip at 3500 ms sit among values from 400 to 412.999.
        const double v = t == 40000500 ? 5000.0
                         : t == 3500   ? -1.0
                                       : 400.0 + double(t % 13000) / 1000;
        // The second series is NaN for the four rows from 50000000 to 50001500 ms. The reduction
        // must show that run as a single NaN.
        store.append(t, {v, t >= 50000000 && t < 50002000 ? Nan : v});
    }
    const QList<QPointF> wide = store.reduced(1, 0, day, 600);
    const QList<QPointF> all = store.points(1, 0, day);
    QVERIFY(wide.size() <= 5 * 600);
    QCOMPARE(highest(wide), 5000.0);
    QCOMPARE(lowest(wide), -1.0);
    QCOMPARE(
        std::count_if(wide.begin(), wide.end(), [](const QPointF& p) { return std::isnan(p.y()); }),
        1);
    for (int i = 1; i < wide.size(); ++i)
        QVERIFY(wide[i].x() >= wide[i - 1].x());
    // Column by column, the same range as reducing every row.
    const QList<QPointF> exact = kymo::decimate(all, 0, double(day), 600);
    QCOMPARE(highest(store.reduced(0, 0, day, 600)), highest(exact));
    QCOMPARE(lowest(store.reduced(0, 0, day, 600)),
             lowest(kymo::decimate(store.points(0, 0, day), 0, double(day), 600)));
    // The latest value is the row's, at any end of view.
    QCOMPARE(store.valueAt(0, day), 402.0);
    // 40000700 lies between the rows at 40000500 and 40001000, so the value comes from the row at
    // or before that time.
    QCOMPARE(store.valueAt(0, 40000700), 5000.0);
    QVERIFY(std::isnan(store.valueAt(1, 50001000)));
    // Before the first row there is no value, so NaN comes back.
    QVERIFY(std::isnan(store.valueAt(0, -1)));
}

void TestSampleStore::aRecordingHasAHeaderAndWholeRows() {
    QTemporaryDir dir;
    Recording r;
    const QString path = dir.filePath("a.csv");
    // The third name holds a comma, so the header must quote it.
    QVERIFY(r.open(path, {"CO2 (ppm)", "Temperature (°C)", "Odd, name"}));
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1765584000123LL);
    QVERIFY(r.write(t, {512.0, 21.5, Nan}));
    // Flushed: a reader sees the row while the file is open.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting on a line feed leaves a carriage return, so each line ends in CRLF.
    QCOMPARE(lines[0], QByteArray("Time,CO2 (ppm),Temperature (°C),\"Odd, name\"\r"));
    // 512.0 is written as 512, and the NaN as an empty last field.
    QCOMPARE(lines[1], (Recording::timeText(t) + ",512,21.5,\r").toUtf8());
    // The time text must read back as the same instant, to the millisecond.
    QCOMPARE(QDateTime::fromString(Recording::timeText(t), Qt::ISODateWithMs), t);
    QCOMPARE(r.rows(), 1);
    // An existing file is never overwritten.
    Recording again;
    QVERIFY(!again.open(path, {"x"}));
    QVERIFY(!again.error().isEmpty());
}

void TestSampleStore::fileNamesHoldNoPathCharacters() {
    const QDateTime start(QDate(2026, 12, 13), QTime(1, 2, 3));
    QCOMPARE(Recording::fileName("1234567", start), QString("1234567_20261213-010203.csv"));
    // The slash and the space each become a dash, while the dots stay.
    QCOMPARE(Recording::fileName("../a b", start), QString("..-a-b_20261213-010203.csv"));
    // With an empty serial number the name starts with "meter".
    QCOMPARE(Recording::fileName("", start), QString("meter_20261213-010203.csv"));
}

QTEST_GUILESS_MAIN(TestSampleStore)
#include "test_sample_store.moc"

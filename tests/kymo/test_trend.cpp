// Kymo, the trend plug-in, as a person uses it on the Trend tab: created by
// the real handler from a plug-in list, told by the real router, and the
// simulated demo meter answers.
#include "stylus/meter_bench.h"

#include "kymo/custom_plot.h"
#include "platform/user_choices.h"
#include "support/disk_full.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

using namespace orvo;
using test::Listed;
using test::MeterBench;

namespace {

const QString Trend = "Kymo.clsTrend";
const QString Value = "Tessel.clsValue";

// Stamps the samples: the test moves it with the simulated meter.
class TestClock : public QObject {
    Q_OBJECT
public:
    // The plug-in asks for the time through this object, which connectTrend hands it. Starting at
    // a fixed instant makes the recorded times repeatable.
    Q_INVOKABLE qint64 Now() const { return now; }
    qint64 now = 1765584000000LL;
};

// The main window's status bar, as the handler writes it.
class StatusBar : public test::MainClassStandIn {
    Q_OBJECT
public:
    // Records each text as "index:text" so that tests can look for whole status lines. The third
    // argument is ignored.
    Q_INVOKABLE void SetStatusText(qint16 index, const QString& text, const QString&) {
        texts << QString::number(index) + ":" + text;
    }
    QStringList texts;
};

struct TrendBench : MeterBench {
    TestClock clock;
    StatusBar bar;

    // The plug-in finds the data folder as the program does, through the
    // environment.
    TrendBench() { qputenv("XDG_DATA_HOME", data.path().toLocal8Bit()); }
    // Unset so that the next bench in the same process starts clean.
    ~TrendBench() { qunsetenv("XDG_DATA_HOME"); }

    // The status bar is given after connect, and the clock is handed over only when a plug-in
    // named Kymo was created.
    void connectTrend(const QList<Listed>& entries) {
        connect(entries);
        handler.MainClass(&bar);
        if (QObject* plugin = trend())
            platform::invoke(plugin, "Clock", {platform::fromObject(&clock)});
    }
    // Finds Kymo among the created plug-ins by VersionName. This returns null when the handler
    // dropped it.
    QObject* trend() const {
        for (QObject* plugin : handler.plugins())
            if (platform::invoke(plugin, "VersionName").toString() == "Kymo")
                return plugin;
        return nullptr;
    }
    // Each tick moves the clock 500 ms, then runs one meter cycle, so samples are stamped 500 ms
    // apart.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.now += 500;
            cycle();
        }
    }
    QString seriesText(int i) const {
        return window(0)->findChild<QLabel*>(QString("lblSeries%1").arg(i))->text();
    }
    QCustomPlot* chart() const { return window(0)->findChild<QCustomPlot*>("chtTrend"); }
    // The unbroken runs of points the chart draws for a series.
    int runs(const QString& name) const {
        int n = 0;
        for (int g = 0; g < chart()->graphCount(); ++g) {
            if (chart()->graph(g)->name() != name)
                continue;
            bool broken = true;
            for (const QCPGraphData& d : *chart()->graph(g)->data()) {
                n += !std::isnan(d.value) && broken;
                broken = std::isnan(d.value);
            }
        }
        return n;
    }
    // Splits on bare commas with no quote handling, which is enough for the names these tests use.
    // A file that cannot be opened gives no rows.
    QList<QStringList> csv(const QString& path) const {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QStringList> rows;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                rows << QString::fromUtf8(line.trimmed()).split(',');
        return rows;
    }
    // The window at its size in the shipped list (9900 x 6000 twips).
    void showShipped() {
        // 9900 x 6000 twips at 15 twips per pixel is 660 x 400.
        window(0)->resize(660, 400);
        window(0)->show();
        // Lets posted layout and show events run before the test measures anything.
        QCoreApplication::sendPostedEvents();
    }
    QCPRange view() const { return chart()->xAxis->range(); }
    bool paused() const { return button(0, "cmdPause")->isChecked(); }
    // The wheel turned by steps (up zooms in) with the pointer at x.
    void wheel(double x, int steps) {
        // 120 units of angle per notch, with a positive delta scrolling up.
        const QPointF at(x, chart()->axisRect()->center().y());
        QWheelEvent e(at, chart()->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart(), &e);
    }
    // The left button pressed at x, moved by dx and let go.
    void drag(double x, double dx) {
        const double y = chart()->axisRect()->center().y();
        const auto send = [this, y](QEvent::Type type, double at, Qt::MouseButton button,
                                    Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(at, y), chart()->mapToGlobal(QPointF(at, y)), button, held,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(chart(), &e);
        };
        // Press, two moves and a release, so the chart sees a drag in progress and not a jump.
        send(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, x + dx / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, x + dx, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, x + dx, Qt::LeftButton, Qt::NoButton);
    }
    QString recordingPath() const {
        const QDir dir(data.filePath("ORVO/Recordings"));
        const QStringList files = dir.entryList({"*.csv"});
        // Empty unless the Recordings folder holds exactly one CSV file.
        return files.size() == 1 ? dir.filePath(files[0]) : QString();
    }
};

// The trend asks for CO2 and Temperature, while two value plug-ins show the same quantities for
// comparison.
const QList<Listed> TrendAndValues = {{"Trend", "CO2;Temperature", Trend},
                                      {"CO2", "CO2", Value},
                                      {"Temperature", "Temperature", Value}};

} // namespace

class TestTrend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The C locale fixes the decimal point, so the values on screen and in the CSV compare as
    // text.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void recordsOneRowPerNotificationAsTesselShowsIt();
    void failedReadsLeaveABreak();
    void aDisconnectEndsTheRecordingWhole();
    void eachRecordingHasItsOwnFile();
    void aRowThatCannotBeWrittenStopsTheRecording();
    void unknownNamesAreSkippedOrDropThePlugin_data();
    void unknownNamesAreSkippedOrDropThePlugin();
    void exportsTheVisibleWindow();
    void exportsAWindowFullOfSamplesWhole();
    void theTimeAxisHasReadableLabels();
    void theWheelZoomsTimeAboutThePointer();
    void draggingMovesBackInTimeAndHolds();
    void nothingIsClippedAtTheShippedSize();
    void exportsNameTheirFileAndNeverAnEmptyOne();
    void exportButtonsAskTheProgramsFileDialog();
    void theWindowBoxFollowsZooming();
};

void TestTrend::recordsOneRowPerNotificationAsTesselShowsIt() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    QVERIFY(b.trend());
    b.tick(); // reads the serial number too
    QVERIFY(platform::invoke(b.trend(), "StartRecording").toBool());
    const QString path = b.recordingPath();
    QVERIFY2(!path.isEmpty(), "one file in the Recordings folder");
    // The name starts with the simulated meter's serial number, read on the first tick.
    QVERIFY2(QFileInfo(path).fileName().startsWith("0012D687_"), qPrintable(path));
    // Keyed by clock time, so each CSV row can be matched to what the value plug-ins showed at its
    // instant.
    QHash<qint64, QStringList> shown; // what Tessel showed after the cycle at that time
    QStringList before;
    for (int i = 0; i < 19; ++i) {
        b.tick();
        const QStringList now{b.shown(1), b.shown(2)};
        if (now != before)
            shown.insert(b.clock.now, now);
        before = now;
    }
    const QList<QStringList> rows = b.csv(path);
    QCOMPARE(rows.value(0), (QStringList{"Time", "CO2 (ppm)", "Temperature (degC)"}));
    // Each cycle brings the news of the one before.
    QCOMPARE(rows.size(), 1 + 19);
    for (int r = 1; r < rows.size(); ++r) {
        const QDateTime t = QDateTime::fromString(rows[r][0], Qt::ISODateWithMs);
        // Row r's time counts back 500 ms per row from the newest. The last row carries the
        // clock's current time.
        QCOMPARE(t.toMSecsSinceEpoch(), b.clock.now - (rows.size() - 1 - r) * 500);
        // Times are written in local time, with its offset.
        QVERIFY(t.offsetFromUtc() == QDateTime::currentDateTime().offsetFromUtc());
        if (shown.contains(t.toMSecsSinceEpoch())) {
            const QStringList& tessel = shown[t.toMSecsSinceEpoch()];
            QCOMPARE(rows[r][1] + " ppm", tessel[0]);
            QCOMPARE(rows[r][2] + " degC", tessel[1]);
        }
    }
    QVERIFY2(shown.size() >= 5, "Tessel's values changed while recording");
    // The status bar's second field names the file and the row count.
    QVERIFY(b.bar.texts.contains(QString("2:Recording %1 (19)").arg(QFileInfo(path).fileName())));
    QVERIFY(b.seriesText(0).startsWith("CO2: " + b.shown(1)));
}

void TestTrend::failedReadsLeaveABreak() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.showShipped();
    // Index 0 of the window box is one minute.
    b.window(0)->findChild<QComboBox*>("cboWindow")->setCurrentIndex(0); // a minute
    b.tick(6);
    QCOMPARE(b.runs("CO2"), 1);
    const qint64 before = b.clock.now;
    // A timeout is scheduled, and it lasts until resetFaults six ticks later.
    b.meter->scheduleFault(SimulatedMeter::Fault::TimeOut, -1);
    b.tick(6);
    b.meter->resetFaults();
    b.tick(6);
    QCOMPARE(b.runs("CO2"), 2);
    QCOMPARE(b.runs("Temperature"), 2);
    QVERIFY(b.seriesText(0).startsWith("CO2: " + b.shown(1)));
    // On screen: no line crosses the middle of the gap, where one crossed before it.
    const QImage image = b.chart()->grab().toImage();
    const QRect plot = b.chart()->axisRect()->rect();
    // Scans one pixel column of the plot for a coloured pixel. The x axis is in seconds, hence the
    // division by 1000.
    const auto lineAt = [&](qint64 ms) {
        const int x = int(b.chart()->xAxis->coordToPixel(double(ms) / 1000.0));
        for (int y = plot.top() + 1; y < plot.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - c.blue()) > 60)
                return true; // blue CO2 or red temperature, not grey grid
        }
        return false;
    };
    // 1250 ms before the fault falls inside the first run of good samples.
    QVERIFY(lineAt(before - 1250));
    // 1750 ms after it falls among the failed reads, so nothing may be drawn there.
    QVERIFY(!lineAt(before + 1750));
}

void TestTrend::aDisconnectEndsTheRecordingWhole() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.tick(2);
    QVERIFY(platform::invoke(b.trend(), "StartRecording").toBool());
    b.tick(7);
    const QString path = b.recordingPath();
    // The file must hold seven whole rows and end in CRLF, so the last row was finished before
    // closing.
    b.handler.KillMe(); // as a disconnect does
    const QList<QStringList> rows = b.csv(path);
    QCOMPARE(rows.size(), 1 + 7);
    for (const QStringList& row : rows)
        QCOMPARE(row.size(), 3);
    // The last status line says the recording ended at the disconnect and gives the row count.
    QCOMPARE(b.bar.texts.value(b.bar.texts.size() - 1),
             QString("2:Recording ended at disconnect: %1 (7)").arg(QFileInfo(path).fileName()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().endsWith("\r\n"));
}

void TestTrend::eachRecordingHasItsOwnFile() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.tick(2);
    // Two recordings of two and three rows, each started and stopped.
    for (int rows : {2, 3}) {
        QVERIFY(platform::invoke(b.trend(), "StartRecording").toBool());
        b.tick(rows);
        platform::invoke(b.trend(), "StopRecording");
    }
    const QDir dir(b.data.filePath("ORVO/Recordings"));
    const QStringList files = dir.entryList({"*.csv"}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    // Two headers plus 2 + 3 rows across the two files.
    QCOMPARE(b.csv(dir.filePath(files[0])).size() + b.csv(dir.filePath(files[1])).size(),
             2 + 2 + 3);
    QVERIFY(b.bar.texts.last().startsWith("2:Recorded "));
    QVERIFY(b.bar.texts.last().endsWith(" (3)"));
}

// The disk fills while recording: the recording ends, the Record button
// comes up and the window and status bar say why; the file keeps whole rows.
void TestTrend::aRowThatCannotBeWrittenStopsTheRecording() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.tick(2);
    QVERIFY(platform::invoke(b.trend(), "StartRecording").toBool());
    QVERIFY(b.button(0, "cmdRecord")->isChecked());
    b.tick(3);
    const QString path = b.recordingPath();
    {
        // The file may not grow past its present size, so the next row cannot be written. The
        // limit lifts when this scope ends.
        const test::DiskFull full(rlim_t(QFileInfo(path).size()));
        b.tick();
    }
    QVERIFY(!b.button(0, "cmdRecord")->isChecked());
    QVERIFY2(b.message(0).startsWith("Recording stopped: "), qPrintable(b.message(0)));
    QCOMPARE(b.bar.texts.last(), "2:" + b.message(0));
    // Three more ticks after the stop must add no rows.
    b.tick(3);
    const QList<QStringList> rows = b.csv(path);
    // Only the header and the three rows from before the failure remain, each with all three
    // fields.
    QCOMPARE(rows.size(), 1 + 3);
    for (const QStringList& row : rows)
        QCOMPARE(row.size(), 3);
}

void TestTrend::unknownNamesAreSkippedOrDropThePlugin_data() {
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("plugins");
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title"); // the list names it "Trend"
    // The title is the one in the list when all names are known; otherwise it is made from the
    // names shown.
    QTest::newRow("all known") << "CO2;Temperature" << 2 << "CO2|Temperature"
                               << ""
                               << "Trend";
    // The spaces around the unknown name are dropped in the message.
    QTest::newRow("one unknown") << "CO2; Nonsense ;Temperature" << 2 << "CO2|Temperature"
                                 << "Not shown: Nonsense (not in this meter)"
                                 << "CO2 and Temperature";
    QTest::newRow("a bit") << "CO2;EnabledBits::AlarmActive" << 2 << "CO2"
                           << "Not shown: EnabledBits::AlarmActive (not a number)"
                           << "CO2";
    // With no known name the trend plug-in is dropped, and only the value plug-in remains.
    QTest::newRow("none known") << "Nonsense;;Other" << 1 << ""
                                << ""
                                << "";
}

void TestTrend::unknownNamesAreSkippedOrDropThePlugin() {
    QFETCH(QString, names);
    QFETCH(int, plugins);
    QFETCH(QString, series);
    QFETCH(QString, message);
    QFETCH(QString, title);
    TrendBench b;
    b.connectTrend({{"Trend", names, Trend}, {"CO2", "CO2", Value}});
    QCOMPARE(b.handler.pluginCount(), plugins);
    // With the trend dropped there is no window left to check.
    if (series.isEmpty())
        return;
    b.tick(3);
    QCOMPARE(b.message(0), message);
    QCOMPARE(b.window(0)->findChild<QGroupBox*>("freTrend")->title(), title);
    const QStringList expected = series.split('|');
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(b.runs(expected[i]), 1);
        QVERIFY(b.seriesText(i).startsWith(expected[i] + ": "));
    }
    // No label exists beyond the last shown series.
    QVERIFY(!b.window(0)->findChild<QLabel*>(QString("lblSeries%1").arg(expected.size())));
}

void TestTrend::exportsTheVisibleWindow() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.tick(5);
    const QString csv = b.data.filePath("view.csv");
    const QString png = b.data.filePath("view.png");
    QVERIFY(platform::invoke(b.trend(), "ExportCsv", {csv}).toBool());
    QVERIFY(platform::invoke(b.trend(), "ExportPng", {png}).toBool());
    const QList<QStringList> rows = b.csv(csv);
    // Five ticks leave four samples, as the first cycle brings no values.
    QCOMPARE(rows.size(), 1 + 4);
    // The newest row matches what the CO2 value plug-in shows.
    QCOMPARE(rows.last().value(1) + " ppm", b.shown(1));
    QImage image(png);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 100);
}

// More samples than the window holds: the file runs from the window's start
// to the newest sample, every row in between.
void TestTrend::exportsAWindowFullOfSamplesWhole() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.window(0)->findChild<QComboBox*>("cboWindow")->setCurrentIndex(0); // a minute
    // 150 ticks are 75 s, more than the one-minute window holds.
    b.tick(150);
    const QString csv = b.data.filePath("minute.csv");
    QVERIFY(platform::invoke(b.trend(), "ExportCsv", {csv}).toBool());
    const QList<QStringList> rows = b.csv(csv);
    QVERIFY(rows.size() > 2);
    const auto time = [&rows](int r) {
        return QDateTime::fromString(rows[r][0], Qt::ISODateWithMs).toMSecsSinceEpoch();
    };
    const qint64 newest = b.clock.now;
    QCOMPARE(time(rows.size() - 1), newest);
    // The first row lies within one 500 ms step after the window's start.
    QVERIFY2(time(1) >= newest - 60000 && time(1) < newest - 60000 + 500,
             qPrintable(QString::number(newest - time(1))));
    for (int r = 2; r < rows.size(); ++r)
        QCOMPARE(time(r) - time(r - 1), 500);
}

void TestTrend::theTimeAxisHasReadableLabels() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.showShipped();
    b.tick(20);
    QCustomPlot* chart = b.chart();
    const QList<QString> labels = chart->xAxis->tickVectorLabels();
    QVERIFY2(labels.size() >= 2, qPrintable(QStringList(labels).join(' ')));
    QVERIFY(chart->xAxis->visible() && chart->xAxis->tickLabels());
    const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d$");
    int width = 0;
    for (const QString& label : labels) {
        QVERIFY2(time.match(label).hasMatch(), qPrintable(label));
        // Two spaces of padding per label, so the labels fit side by side with a gap.
        width += QFontMetrics(chart->xAxis->tickLabelFont()).horizontalAdvance(label + "  ");
    }
    QVERIFY2(width < chart->axisRect()->width(), "labels side by side without touching");
    // The newest second is in view.
    QVERIFY(chart->xAxis->range().contains(double(b.clock.now) / 1000.0 - 1));
}

void TestTrend::theWheelZoomsTimeAboutThePointer() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.showShipped();
    b.tick(240); // two minutes
    // The default window is ten minutes, 600 s, though only two minutes of samples exist.
    QCOMPARE(b.view().size(), 600.0);
    // At the newest sample the view zooms and keeps following.
    b.wheel(b.chart()->axisRect()->right() - 1, 2);
    // Each wheel step up shrinks the view to 0.85 of its size, so two steps give 433.5 s.
    QVERIFY2(qAbs(b.view().size() - 600 * 0.85 * 0.85) < 1,
             qPrintable(QString::number(b.view().size())));
    QVERIFY(!b.paused());
    b.tick(4);
    // Still live: the view ends at the newest sample.
    QCOMPARE(b.view().upper, double(b.clock.now) / 1000.0);
    // Anywhere else it zooms about the pointer and holds there.
    const double middle = b.chart()->axisRect()->center().x();
    const double at = b.chart()->xAxis->pixelToCoord(middle);
    b.wheel(middle, 3);
    QVERIFY(b.paused());
    // Three steps give 0.85 cubed, about 0.614, of the previous size.
    QVERIFY(b.view().size() < 600 * 0.85 * 0.85 * 0.7);
    // The time under the pointer stays within a second of where it was.
    QVERIFY(qAbs(b.chart()->xAxis->pixelToCoord(middle) - at) < 1);
    const QCPRange held = b.view();
    b.tick(4);
    QCOMPARE(b.view(), held);
    // Zooming out stops at a day.
    b.wheel(middle, -60);
    // Sixty steps out would pass a day, so the view stops at 86400 s.
    QCOMPARE(b.view().size(), 24 * 3600.0);
}

void TestTrend::draggingMovesBackInTimeAndHolds() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.showShipped();
    b.tick(240);
    const QCPRange before = b.view();
    // Seconds per pixel, used to turn the 100-pixel drag into time.
    const double perPixel = before.size() / b.chart()->axisRect()->width();
    b.drag(b.chart()->axisRect()->center().x(), 100);
    QVERIFY(b.paused());
    // Dragging right by 100 pixels moves the view back by 100 pixels' worth of time, within two
    // pixels.
    QVERIFY2(qAbs(b.view().upper - (before.upper - 100 * perPixel)) < 2 * perPixel,
             qPrintable(QString::number(b.view().upper - before.upper)));
    QCOMPARE(b.view().size(), before.size());
    b.tick(4);
    // Paused, so new ticks do not move the view back to the newest sample.
    QVERIFY(b.view().upper < before.upper);
    QCOMPARE(b.runs("CO2"), 1);
    // Pause off: back to the newest sample.
    b.button(0, "cmdPause")->setChecked(false);
    QCOMPARE(b.view().upper, double(b.clock.now) / 1000.0);
}

void TestTrend::nothingIsClippedAtTheShippedSize() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.showShipped();
    b.tick(20);
    QWidget* frame = b.window(0)->findChild<QWidget*>("freTrend");
    QList<QWidget*> shown;
    for (const char* name : {"lblSeries0", "lblSeries1"})
        shown << b.window(0)->findChild<QLabel*>(name);
    for (const char* name : {"cmdRecord", "cmdExportCsv", "cmdExportPng", "cmdLater"})
        shown << b.button(0, name);
    shown << b.chart();
    // Each widget's rectangle in the frame's coordinates, so that widgets with different parents
    // can be compared.
    const auto inFrame = [frame](QWidget* w) {
        return QRect(w->mapTo(frame, QPoint(0, 0)), w->size());
    };
    for (QWidget* w : shown) {
        QVERIFY2(frame->rect().contains(inFrame(w)), qPrintable(w->objectName()));
        if (auto* label = qobject_cast<QLabel*>(w))
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        for (QWidget* other : shown)
            QVERIFY2(other == w || !inFrame(w).intersects(inFrame(other)),
                     qPrintable(w->objectName() + " overlaps " + other->objectName()));
    }
}

// A name typed without an ending gets the kind's; an empty window is not
// written; the next dialog opens where the last export went.
void TestTrend::exportsNameTheirFileAndNeverAnEmptyOne() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    const QString folder = b.data.filePath("exports");
    QVERIFY(QDir().mkpath(folder));
    for (const char* member : {"ExportCsv", "ExportPng"}) {
        // Before any tick the window holds no samples, so neither export writes a file.
        QVERIFY(!platform::invoke(b.trend(), member, {folder + "/empty"}).toBool());
        QCOMPARE(b.message(0), "Nothing to export: the window shown holds no samples");
    }
    QVERIFY(QDir(folder).isEmpty());
    // A failed export does not remember its folder.
    QVERIFY(platform::UserChoices::folderFor("csv") != folder);

    b.tick(5);
    QVERIFY(platform::invoke(b.trend(), "ExportCsv", {folder + "/view"}).toBool());
    QVERIFY(platform::invoke(b.trend(), "ExportPng", {folder + "/view"}).toBool());
    // A name with its own ending keeps it, so the file is view.txt, not view.txt.csv.
    QVERIFY(platform::invoke(b.trend(), "ExportCsv", {folder + "/view.txt"}).toBool());
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"view.csv", "view.png", "view.txt"}));
    QCOMPARE(b.csv(folder + "/view.csv").size(), 1 + 4);
    QCOMPARE(b.message(0), "Exported " + folder + "/view.txt");
    // A successful export remembers its folder for each kind.
    QCOMPARE(platform::UserChoices::folderFor("csv"), folder);
    QCOMPARE(platform::UserChoices::folderFor("png"), folder);
}

// A plug-in shows no file dialog of its own: the buttons ask the program's,
// which opens where the last export of that kind went.
void TestTrend::exportButtonsAskTheProgramsFileDialog() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.button(0, "cmdExportCsv")->click();
    // With nothing to export, no dialog is asked for.
    QVERIFY(b.bar.dialogs.isEmpty()); // nothing to export yet
    QCOMPARE(b.message(0), "Nothing to export: the window shown holds no samples");
    b.tick(5);
    const QString folder = b.data.filePath("exports");
    QVERIFY(QDir().mkpath(folder));
    const QString documents = platform::UserChoices::folderFor("csv");
    b.bar.paths << folder + "/view";
    b.button(0, "cmdExportCsv")->click();
    // The dialog request holds the parent index, the title, the filter and the start folder. The
    // first one starts in the folder remembered before any export.
    QCOMPARE(b.bar.dialogs.value(0), (QStringList{"-1", "Export the visible window",
                                                  "CSV files (*.csv)|*.csv", documents}));
    QCOMPARE(b.csv(folder + "/view.csv").size(), 1 + 4);
    b.button(0, "cmdExportPng")->click(); // cancelled
    QCOMPARE(b.bar.dialogs.value(1),
             (QStringList{"-1", "Export the chart", "PNG images (*.png)|*.png",
                          platform::UserChoices::folderFor("png")}));
    // The PNG export wrote nothing.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"view.csv"});
    b.button(0, "cmdExportCsv")->click();
    // The next CSV dialog opens where the last CSV export went.
    QCOMPARE(b.bar.dialogs.value(2).value(3), folder);
}

// The box of window lengths shows the length zooming left, also one it
// does not offer.
void TestTrend::theWindowBoxFollowsZooming() {
    TrendBench b;
    b.connectTrend(TrendAndValues);
    b.showShipped();
    b.tick(4);
    const QComboBox* box = b.window(0)->findChild<QComboBox*>("cboWindow");
    const int offered = box->count();
    // The default window is ten minutes.
    QCOMPARE(box->currentText(), "10 min");
    b.button(0, "cmdZoomIn")->click();
    // Each zoom-in button halves the window and picks the matching entry.
    QCOMPARE(box->currentText(), "5 min");
    QCOMPARE(box->count(), offered);
    b.button(0, "cmdZoomIn")->click();
    QCOMPARE(box->currentText(), "2.5 min");
    QVERIFY(qAbs(b.view().size() - 150.0) < 0.01);
    b.wheel(b.chart()->axisRect()->right() - 1, 1);
    // One wheel step gives 127.5 s, which the box does not offer. An entry is added for it, with
    // its length in ms as data.
    QCOMPARE(box->currentData().toLongLong(), qint64(std::llround(b.view().size() * 1000)));
    QCOMPARE(box->count(), offered + 1);
    b.wheel(b.chart()->axisRect()->right() - 1, -60);
    QCOMPARE(box->currentText(), "24 h");
    // At 24 h the view matches an offered entry again, and the added entry goes.
    QCOMPARE(box->count(), offered);
    b.button(0, "cmdZoomIn")->click();
    QCOMPARE(box->currentText(), "12 h");
    // Choosing from the list again: the zoomed entry goes.
    b.window(0)->findChild<QComboBox*>("cboWindow")->setCurrentIndex(0);
    QCOMPARE(box->currentText(), "1 min");
    QCOMPARE(box->count(), offered);
    // Index 0 is one minute, 60 s.
    QVERIFY(qAbs(b.view().size() - 60.0) < 0.01);
}

QTEST_MAIN(TestTrend)
#include "test_trend.moc"

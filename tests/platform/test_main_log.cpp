/*
 * Checks how MainLog writes its file, how its time stamp depends on the locale, how opening
 * empties the log, and how rotation keeps earlier runs in numbered side files. It also checks
 * case-insensitive path resolution in the platform paths code. Each test works in its own
 * QTemporaryDir, so the only files it reads back are the ones written there. A MainLog is opened
 * with a path, appended to, and then closed or destroyed before the test reads the file.
 */
#include "platform/main_log.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace orvo;

class TestMainLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entriesAreStampTabMessageCrLf();
    void stampIsShortDateAndLongTimeWithoutZone_data();
    void stampIsShortDateAndLongTimeWithoutZone();
    void openingEmptiesTheLog();
    void earlierRunsAreKeptBeside();
    void resolvesCaseInsensitively();
};

void TestMainLog::entriesAreStampTabMessageCrLf() {
    QTemporaryDir dir;
    MainLog log;
    QVERIFY(log.open(dir.filePath("main.log")));
    log.append(QStringLiteral("Started application"));
    log.append(QStringLiteral("Retry: 1 x y"));
    log.close();
    QFile f(dir.filePath("main.log"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Both entries end in CR LF, so splitting on LF alone gives three pieces: each line keeps its
    // trailing \r, and the third piece is empty.
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.size(), 3);
    // The stamp may be any text without a tab or line break, because its form depends on the
    // locale; only the tab separator and the message are fixed.
    QVERIFY(QRegularExpression("^[^\t\r\n]+\tStarted application\r$")
                .match(QString::fromUtf8(lines[0]))
                .hasMatch());
    QVERIFY(lines[1].endsWith("\tRetry: 1 x y\r"));
}

void TestMainLog::stampIsShortDateAndLongTimeWithoutZone_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("stamp");
    // The en_US and de_DE short dates give a two-digit year, while sv_SE's short date spells the
    // year with four digits.
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                           << "12/12/26 8:42:24 PM";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "12.12.26 20:42:24";
    QTest::newRow("sv_SE") << QLocale(QLocale::Swedish, QLocale::Sweden) << "2026-12-12 20:42:24";
}

void TestMainLog::stampIsShortDateAndLongTimeWithoutZone() {
    QFETCH(QLocale, locale);
    QFETCH(QString, stamp);
    // The time carries a zone, yet every expected stamp shows only the wall-clock 20:42:24 with no
    // zone text.
    const QDateTime when(QDate(2026, 12, 12), QTime(20, 42, 24),
                         QTimeZone(QByteArrayLiteral("Europe/Paris")));
    QCOMPARE(MainLog::stamp(when, locale), stamp);
}

void TestMainLog::openingEmptiesTheLog() {
    QTemporaryDir dir;
    {
        MainLog log;
        // The inner log is destroyed at the closing brace, so the second open finds the earlier
        // run's line already on disk.
        QVERIFY(log.open(dir.filePath("main.log")));
        log.append(QStringLiteral("old run"));
    }
    MainLog log;
    QVERIFY(log.open(dir.filePath("main.log")));
    log.close();
    // A size of 0 shows that the earlier run's line did not survive in main.log itself; the
    // rotation test shows where it goes.
    QCOMPARE(QFileInfo(dir.filePath("main.log")).size(), 0);
    // Appending to a closed log writes nothing and does not fail.
    log.append(QStringLiteral("ignored"));
    QCOMPARE(QFileInfo(dir.filePath("main.log")).size(), 0);
}

// Each open moves the earlier logs one place on: the last five runs stay,
// the newest first, and the sixth before goes.
void TestMainLog::earlierRunsAreKeptBeside() {
    QTemporaryDir dir;
    const QString path = dir.filePath("main.log");
    // With KeptRuns at five, as the comment above says, keptPath 1 must hold run 6 and keptPath 5
    // run 2, and run 1 has been pushed out.
    for (int run = 1; run <= 7; ++run) {
        MainLog log;
        QVERIFY(log.open(path));
        log.append(QStringLiteral("run %1").arg(run));
    }
    const auto runIn = [](const QString& file) {
        QFile f(file);
        // section('\t', 1) drops the stamp and trimmed removes the CR LF, leaving the message; a
        // file that cannot be opened yields an empty string, which then fails the comparison.
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(f.readAll()).section('\t', 1).trimmed()
                   : QString();
    };
    QCOMPARE(runIn(path), "run 7");
    for (int kept = 1; kept <= MainLog::KeptRuns; ++kept)
        QCOMPARE(runIn(MainLog::keptPath(path, kept)), QStringLiteral("run %1").arg(7 - kept));
    QVERIFY(!QFile::exists(MainLog::keptPath(path, MainLog::KeptRuns + 1)));
    // Counting every file proves that rotation leaves nothing beyond main.log and the kept copies.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1 + MainLog::KeptRuns);
}

void TestMainLog::resolvesCaseInsensitively() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("config"));
    QFile f(dir.filePath("config/Meters.lst"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(platform::resolvePath(dir.path(), ".\\Config\\meters.LST"),
             dir.path() + "/config/Meters.lst");
    // A path with no match on disk still resolves: backslashes become slashes under the base
    // folder and the case is left unchanged.
    QCOMPARE(platform::resolvePath(dir.path(), "\\missing\\x.def"), dir.path() + "/missing/x.def");
}

QTEST_GUILESS_MAIN(TestMainLog)
#include "test_main_log.moc"

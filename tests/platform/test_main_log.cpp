#include "platform/main_log.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

class TestMainLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entriesAreStampTabMessageCrLf();
    void openingEmptiesTheLog();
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
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(QRegularExpression("^[^\t\r\n]+\tStarted application\r$")
                .match(QString::fromUtf8(lines[0]))
                .hasMatch());
    QVERIFY(lines[1].endsWith("\tRetry: 1 x y\r"));
}

void TestMainLog::openingEmptiesTheLog() {
    QTemporaryDir dir;
    {
        MainLog log;
        QVERIFY(log.open(dir.filePath("main.log")));
        log.append(QStringLiteral("old run"));
    }
    MainLog log;
    QVERIFY(log.open(dir.filePath("main.log")));
    log.close();
    QCOMPARE(QFileInfo(dir.filePath("main.log")).size(), 0);
    // Appending to a closed log writes nothing and does not fail.
    log.append(QStringLiteral("ignored"));
    QCOMPARE(QFileInfo(dir.filePath("main.log")).size(), 0);
}

void TestMainLog::resolvesCaseInsensitively() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("config"));
    QFile f(dir.filePath("config/Meters.lst"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(platform::resolvePath(dir.path(), ".\\Config\\meters.LST"),
             dir.path() + "/config/Meters.lst");
    QCOMPARE(platform::resolvePath(dir.path(), "\\missing\\x.def"), dir.path() + "/missing/x.def");
}

QTEST_GUILESS_MAIN(TestMainLog)
#include "test_main_log.moc"

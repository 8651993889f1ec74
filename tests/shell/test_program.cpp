// The orvo program as a user starts it: from its program folder, closing
// through its ordinary shut-down on SIGTERM and SIGINT.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// Runs the built program as a child process and signals it, so the signal reaches the program's
// own shut-down the way it does for a user.
class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalsCloseThroughTheShutDown_data();
    void signalsCloseThroughTheShutDown();
};

// One row per signal; both must end in exactly the same log and exit code.
void TestProgram::signalsCloseThroughTheShutDown_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestProgram::signalsCloseThroughTheShutDown() {
    QFETCH(int, signal);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fresh temporary data folder gives each row its own empty log, so the line count below
    // covers only this run.
    env.insert("XDG_DATA_HOME", home.path());
    // Lets the program start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess orvo;
    orvo.setProcessEnvironment(env);
    orvo.start(QStringLiteral(ORVO_PROGRAM_PATH), {});
    QVERIFY(orvo.waitForStarted(10000));
    const QString log = home.path() + "/ORVO/main.log";
    // Signals only once the log exists, so the program has started far enough to write its first
    // line.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 20000);
    ::kill(static_cast<pid_t>(orvo.processId()), signal);
    QVERIFY(orvo.waitForFinished(20000));
    // A process ended by an unhandled signal reports CrashExit, so NormalExit with code 0 shows
    // the signal was handled.
    QCOMPARE(orvo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orvo.exitCode(), 0);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // started, closed, the empty line, and nothing after
    // Lines end in \r because the log writes CRLF and the split is on \n only; the text before the
    // tab is not checked.
    QVERIFY(lines[0].endsWith("\tStarted application\r"));
    QVERIFY(lines[1].endsWith("\tClosed applcation\r"));
    QCOMPARE(lines[2], QByteArray("\r"));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"

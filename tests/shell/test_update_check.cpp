#include "platform/registry.h"
#include "recorders.h"
#include "shell/status_panel.h"
#include "shell/update_check.h"
#include "shell_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orvo;

namespace {

// Shown when the server's version is above the registered 100, as for 101 in the rows below.
const QString Question = "A new version of ORVO was found. Do you want to download the update? "
                         "(This will close the application)";
// The start of each message about a version file that arrived but could not be used.
const QString NotReceived = "Couldn't recieve version data from update server: ";

// An HTTP server on 127.0.0.1: answers each request by its path with the
// pieces given, a pause apart, and closes the connection after them when
// told; a path without an answer gets silence. Records every request.
class FakeUpdateServer : public QObject {
public:
    // Pieces are written in order, pauseMs apart, and close disconnects one pause after the last
    // piece. An empty piece writes nothing and only delays what follows.
    struct Answer {
        QList<QByteArray> pieces;
        bool close = false;
    };
    // Listening without a port lets the system pick a free one, read back through port().
    FakeUpdateServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }

    // Keyed by request path; a path with no entry gets no response at all.
    QMap<QByteArray, Answer> answers;
    // Each entry is a whole request head, up to and including its blank line.
    QList<QByteArray> requests;
    int pauseMs = 50;

private:
    // Each connection gets its own buffer, held by shared_ptr in the slot so it lives as long as
    // the connection. A head split over reads waits until its blank line arrives, and several
    // heads in one read are answered in turn.
    void accept() {
        QTcpSocket* socket = m_server.nextPendingConnection();
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            qsizetype end;
            while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray request = buffer->left(end + 4);
                buffer->remove(0, end + 4);
                requests << request;
                // The path is the request line's second word: "GET /x HTTP/1.1" gives "/x", and a
                // line without a space gives an empty path.
                const QByteArray path = request.split(' ').value(1);
                if (answers.contains(path))
                    answer(socket, answers.value(path));
            }
        });
    }
    // Piece i goes out i times pauseMs after the request: two pieces with pauseMs 300 are written
    // at 0 and 300 ms, and a close follows at 600 ms. The socket is each timer's context, so
    // nothing fires once it is destroyed.
    void answer(QTcpSocket* socket, const Answer& a) {
        int at = 0;
        for (const QByteArray& piece : a.pieces) {
            QTimer::singleShot(at, socket, [socket, piece] { socket->write(piece); });
            at += pauseMs;
        }
        if (a.close)
            QTimer::singleShot(at, socket, [socket] { socket->disconnectFromHost(); });
    }
    QTcpServer m_server;
};

using Answer = FakeUpdateServer::Answer;

// A 200 response whose Content-Length is the body's size; ok("101") announces 3 bytes.
QByteArray ok(const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void writeSettings(const QString& folder, quint16 port, int timeoutMs,
                   const QByteArray& more = QByteArray()) {
    QFile ini(folder + "/update.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("host = 127.0.0.1\nport = %1\ntimeout = %2\n")
                  .arg(port)
                  .arg(timeoutMs)
                  .toLatin1() +
              more);
}

// The check compares the server's number with the version registered here.
void registerVersion(const QString& folder, const QString& version) {
    platform::Registry registry(folder + "/registry.ini");
    registry.write("HKLM\\Software\\Norvane Development Kit\\version", version);
    QVERIFY(registry.save());
}

// The shipped program folder with an update.ini and an installed release of
// the test's own.
void linkShippedProgram(const QString& folder) {
    // Every shipped entry is linked except the two files the test writes itself, so the window
    // reads the test's settings and version.
    const QString shipped = qEnvironmentVariable("ORVO_PROGRAM_DIR");
    for (const QString& name : QDir(shipped).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (name != "update.ini" && name != "registry.ini")
            QVERIFY(QFile::link(shipped + '/' + name, folder + '/' + name));
    registerVersion(folder, "100");
}

// One message was shown: message itself, or, when it ends in ": ", a text
// that starts with it and says more.
void checkTheOneMessage(const test::MessageRecorder& messages, const QString& message) {
    // Exactly one message must have been shown.
    QCOMPARE(messages.shown.size(), 1);
    const QString text = messages.texts().front();
    if (message.endsWith(": "))
        QVERIFY2(text.startsWith(message) && text.size() > message.size(), qPrintable(text));
    else
        QCOMPARE(text, message);
}

} // namespace

// Lets Answer serve as a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(Answer)

class TestUpdateCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void answers_data();
    void answers();
    void closedPortReportsTheSocketError();
    void silentServerTimesOut();
    void aLargeAnswerIsNotReadToItsEnd();
    void httpsWithTheServersCertificate_data();
    void httpsWithTheServersCertificate();
    void newerVersionOpensTheDownloadAndCloses_data();
    void newerVersionOpensTheDownloadAndCloses();
    void theMenuWaitsForTheCheck();
    void aConnectedMeterIsClosedOnlyWhenTheUserSays_data();
    void aConnectedMeterIsClosedOnlyWhenTheUserSays();

private:
    void run(quint16 port, int timeoutMs = 5000, UpdateCheck* check = nullptr,
             const QByteArray& settings = QByteArray());
    // One folder for the whole test object; init registers version 100 again before each test
    // function, and each run rewrites update.ini.
    QTemporaryDir m_program;
};

void TestUpdateCheck::init() {
    registerVersion(m_program.path(), "100");
}

// A check given by the caller can be inspected after it ends. The check must still run right after
// start, and the wait allows 5 s beyond the check's own timeout, so that timeout fires first.
void TestUpdateCheck::run(quint16 port, int timeoutMs, UpdateCheck* given,
                          const QByteArray& settings) {
    writeSettings(m_program.path(), port, timeoutMs, settings);
    UpdateCheck own;
    UpdateCheck* check = given ? given : &own;
    QSignalSpy done(check, &UpdateCheck::finished);
    check->start(m_program.path());
    QVERIFY(check->running());
    QVERIFY(done.wait(timeoutMs + 5000));
    QVERIFY(!check->running());
}

void TestUpdateCheck::answers_data() {
    QTest::addColumn<Answer>("version");  // at /Software/orvo_version.txt
    QTest::addColumn<Answer>("moved");    // at /moved/orvo_version.txt
    QTest::addColumn<QString>("message"); // the whole text, or its start when ending in ": "
    const Answer none;
    QTest::newRow("one piece") << Answer{{ok("101")}} << none << Question;
    QTest::newRow("equal, white space around")
        << Answer{{ok(" 100\r\n")}} << none << "You have the current version";
    QTest::newRow("status line and body apart")
        << Answer{{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", "101\r\n"}} << none << Question;
    QTest::newRow("number split between pieces")
        << Answer{{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n1", "01"}} << none << Question;
    // Chunk sizes 2 and 1 carry "10" and "1", so the body reads "101", and the zero-size chunk
    // ends it.
    QTest::newRow("chunked") << Answer{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                        "2\r\n10\r\n", "1\r\n1\r\n0\r\n\r\n"}}
                             << none << Question;
    // Without a length the body ends only when the server closes, one pause after "101".
    QTest::newRow("HTTP/1.0 200, body ends at close")
        << Answer{{"HTTP/1.0 200 OK\r\n\r\n", "101"}, true} << none << Question;
    QTest::newRow("404") << Answer{{"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\n101"}}
                         << none << "Couldn't find the version file on the update server";
    QTest::newRow("redirect")
        << Answer{{"HTTP/1.1 301 Moved Permanently\r\nLocation: /moved/orvo_version.txt\r\n"
                   "Content-Length: 0\r\n\r\n"}}
        << Answer{{ok("101")}} << Question;
    QTest::newRow("no body") << Answer{{ok("")}} << none
                             << NotReceived + "The version data is not a whole number: \"\"";
    QTest::newRow("html body")
        << Answer{{ok("<html>101</html>")}} << none
        << NotReceived + "The version data is not a whole number: \"<html>101</html>\"";
    // 99999999999 is more than a 32-bit int holds, and it gets the same text as a body that is no
    // number.
    QTest::newRow("huge number") << Answer{{ok("99999999999")}} << none
                                 << NotReceived +
                                        "The version data is not a whole number: \"99999999999\"";
    // 9 bytes are announced, 3 are sent, and then the connection closes.
    QTest::newRow("cut off in the body")
        << Answer{{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n101"}, true} << none << NotReceived;
    // A version file is a few bytes: 64 KiB pass, more do not.
    const QString tooLarge = NotReceived + "the answer is larger than 64 KiB";
    // 65533 spaces and "101" make a body of exactly 65536 bytes, the largest that passes.
    QTest::newRow("64 KiB") << Answer{{ok(QByteArray(65533, ' ') + "101")}} << none << Question;
    // 65534 spaces and "101" make 65537 bytes, one past the bound, with no length to reject them
    // in advance.
    QTest::newRow("a byte more, no length given")
        << Answer{{"HTTP/1.1 200 OK\r\n\r\n" + QByteArray(65534, ' ') + "101"}, true} << none
        << tooLarge;
    // Only 3 body bytes follow, so the announced length alone must end the check.
    QTest::newRow("a length of 1 GiB announced")
        << Answer{{"HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n101"}} << none << tooLarge;
}

void TestUpdateCheck::answers() {
    QFETCH(Answer, version);
    QFETCH(Answer, moved);
    QFETCH(QString, message);
    test::MessageRecorder messages;
    FakeUpdateServer server;
    // A 300 ms pause between pieces makes each arrive in a read of its own.
    server.pauseMs = 300;
    server.answers.insert("/Software/orvo_version.txt", version);
    server.answers.insert("/moved/orvo_version.txt", moved);
    run(server.port());
    QVERIFY(!server.requests.isEmpty());
    const QList<QByteArray> lines = server.requests.front().split('\n');
    // Split on '\n', each header line keeps its '\r'.
    QCOMPARE(lines.value(0), "GET /Software/orvo_version.txt HTTP/1.1\r");
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(server.port()) + '\r';
    QVERIFY2(lines.contains(host), server.requests.front());
    QVERIFY2(lines.contains("Accept: */*\r"), server.requests.front());
    checkTheOneMessage(messages, message);
}

void TestUpdateCheck::closedPortReportsTheSocketError() {
    test::MessageRecorder messages;
    quint16 port = 0;
    {
        // The probe closes when this scope ends, leaving a port that nothing listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    run(port);
    QCOMPARE(messages.texts(), QStringList{"Check for update failed: Connection refused"});
}

void TestUpdateCheck::silentServerTimesOut() {
    test::MessageRecorder messages;
    FakeUpdateServer server; // knows no path: never answers
    run(server.port(), 300);
    // One request and no retry; the 300 ms timeout is reported as 0.3 seconds.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(messages.texts(),
             QStringList{"Check for update failed: the update server did not answer within 0.3 "
                         "seconds"});
}

// A server that streams an endless answer (up to 1 GiB) as fast as it is
// taken: the check stops taking it at the bound.
void TestUpdateCheck::aLargeAnswerIsNotReadToItsEnd() {
    test::MessageRecorder messages;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    constexpr qint64 Endless = qint64(1) << 30;
    qint64 sent = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        const QByteArray chunk(64 * 1024, '1');
        // Writes 64 KiB chunks only while fewer than four are queued and tops up on each
        // bytesWritten, so the server sends only as fast as the check takes data; sent counts the
        // bytes the socket accepted.
        const auto more = [socket, chunk, &sent] {
            while (sent < Endless && socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 4 * chunk.size())
                sent += socket->write(chunk);
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, more] {
            socket->readAll();
            // The head carries no length, so only the check's 64 KiB bound can end the answer.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n");
            more();
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    });
    // A 20 s timeout leaves the size bound, not the timeout, to end the check.
    run(server.serverPort(), 20000);
    QCOMPARE(messages.texts(), QStringList{NotReceived + "the answer is larger than 64 KiB"});
    // What the kernel's buffers held at most: far from the whole answer.
    QVERIFY2(sent < 64 * 1024 * 1024, qPrintable(QString::number(sent)));
}

// An https:// address in update.ini is asked over TLS, and the server's
// certificate is checked: trusted, the check goes through; not, it fails
// before anything is read.
void TestUpdateCheck::httpsWithTheServersCertificate_data() {
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("message"); // its start when ending in ": "
    QTest::newRow("trusted") << true << Question;
    QTest::newRow("not trusted") << false << "Check for update failed: ";
}

void TestUpdateCheck::httpsWithTheServersCertificate() {
    QFETCH(bool, trusted);
    QFETCH(QString, message);
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    QFile certFile(QString::fromUtf8(TEST_TLS_DIR "/server.crt"));
    QFile keyFile(QString::fromUtf8(TEST_TLS_DIR "/server.key"));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
    serving.setLocalCertificate(certificate);
    serving.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    QSslServer server;
    server.setSslConfiguration(serving);
    QList<QByteArray> requests;
    // Every request gets ok("101"), which a trusting check reads as a newer version.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &requests] {
                requests << socket->readAll();
                socket->write(ok("101"));
            });
    });
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The default configuration is shared by the whole process; it is restored right after the
    // wait, before any check can return early, so later tests do not trust this certificate.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    if (trusted) {
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    test::MessageRecorder messages;
    QFile ini(m_program.filePath("update.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The only line is the host, with its scheme and port; the other settings are left out.
    ini.write(QStringLiteral("host = https://127.0.0.1:%1\n").arg(server.serverPort()).toLatin1());
    ini.close();
    UpdateCheck check;
    QSignalSpy done(&check, &UpdateCheck::finished);
    check.start(m_program.path());
    const bool ended = done.wait(10000);
    QSslConfiguration::setDefaultConfiguration(before);
    QVERIFY(ended);
    checkTheOneMessage(messages, message);
    // When the certificate is not trusted, no request reaches the server.
    QCOMPARE(requests.size(), trusted ? 1 : 0);
}

void TestUpdateCheck::newerVersionOpensTheDownloadAndCloses_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QByteArray>("download"); // update.ini's line, if any
    QTest::addColumn<QString>("opened");      // PORT: the server's port
    QTest::addColumn<QString>("failure");     // the message instead of the question
    const QString page = "http://127.0.0.1:PORT/Software/orvo/";
    QTest::newRow("no") << false << true << QByteArray() << ""
                        << "";
    QTest::newRow("yes") << true << true << QByteArray() << page << "";
    QTest::newRow("yes, but no browser") << true << false << QByteArray() << page << "";
    QTest::newRow("a package named in update.ini")
        << true << true << QByteArray("download = https://downloads.example/orvo_101_amd64.deb\n")
        << "https://downloads.example/orvo_101_amd64.deb"
        << "";
    QTest::newRow("a file is no download")
        << true << true << QByteArray("download = file:///usr/bin/rm\n") << ""
        << "Couldn't connect to update server: INI line 4: download \"file:///usr/bin/rm\" is "
           "no http or https address";
    QTest::newRow("no address at all")
        << true << true << QByteArray("download = the page\n") << ""
        << "Couldn't connect to update server: INI line 4: download \"the page\" is no http "
           "or https address";
}

// Yes opens the download (a page or a package, never an installer for
// another system) and then closes the program; No or no browser leaves it.
void TestUpdateCheck::newerVersionOpensTheDownloadAndCloses() {
    QFETCH(bool, yes);
    QFETCH(bool, browser);
    QFETCH(QByteArray, download);
    QFETCH(QString, opened);
    QFETCH(QString, failure);
    test::DesktopRecorder desktop;
    desktop.opens = browser;
    test::MessageRecorder messages;
    // The queued answer is given to the update question.
    messages.answers.push_back(yes ? platform::MessageResult::Yes : platform::MessageResult::No);
    FakeUpdateServer server;
    server.answers.insert("/Software/orvo_version.txt", Answer{{ok("101\r\n")}});
    UpdateCheck check;
    bool killed = false;
    // The function given here is what the check calls to end the program; it only records the
    // call.
    check.setKillApplication([&] { killed = true; });
    opened.replace("PORT", QString::number(server.port()));
    // In the failure rows start rejects the download line before any request, so the check is not
    // running right after, and the message names update.ini's full path where the row says INI.
    if (!failure.isEmpty()) {
        writeSettings(m_program.path(), server.port(), 5000, download);
        check.start(m_program.path());
        QVERIFY(!check.running());
        QCOMPARE(messages.texts(),
                 QStringList{failure.replace("INI", m_program.filePath("update.ini"))});
        QVERIFY(desktop.opened.isEmpty() && !killed);
        return;
    }
    run(server.port(), 5000, &check, download);
    QCOMPARE(messages.shown.front().title, "ORVO Software Update");
    QCOMPARE(messages.shown.front().text, Question);
    // The program is ended only when the user says yes and the download opens.
    QCOMPARE(killed, yes && browser);
    QCOMPARE(desktop.opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    // Without a browser a second message names the address that could not be opened.
    if (yes && !browser)
        QCOMPARE(messages.texts().back(), "Couldn't open the download: " + opened);
    else
        QCOMPARE(messages.shown.size(), 1);
}

// The real main window: while a check runs its command is off and the status
// bar says so; both end with the check.
void TestUpdateCheck::theMenuWaitsForTheCheck() {
    QTemporaryDir program;
    // The linked folder lets ShellFixture run the real window on this test's update.ini and
    // registered version.
    linkShippedProgram(program.path());
    FakeUpdateServer server;
    // The answer comes after a pause (an empty first piece).
    server.answers.insert("/Software/orvo_version.txt", Answer{{QByteArray(), ok("100")}});
    // Because the first piece is empty, the response starts 300 ms after the request, so the menu
    // and label can be checked while the check still runs.
    server.pauseMs = 300;
    writeSettings(program.path(), server.port(), 5000);
    test::ShellFixture f(program.path());
    f.endSplash();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->mnuCheckUpdate()->trigger();
    QVERIFY(!f.window->mnuCheckUpdate()->isEnabled());
    const QLabel* passing = f.window->lblChecking();
    QVERIFY(passing && passing->isVisible());
    QCOMPARE(passing->text(), QStringLiteral("Checking for updates\u2026"));
    QVERIFY(passing->width() > 0);
    f.window->mnuCheckUpdate()->trigger(); // ignored while one runs
    bool shownDuringResult = true;
    // Notes whether the label was still visible when the result message appeared; it must already
    // be hidden by then.
    f.messages.onShow = [&] { shownDuringResult = passing->isVisible(); };
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.texts(), QStringList{"You have the current version"},
                              5000);
    QVERIFY(f.window->mnuCheckUpdate()->isEnabled());
    QVERIFY(!passing->isVisible());
    QVERIFY(!shownDuringResult);
    // A single request shows that the second trigger started no check.
    QCOMPARE(server.requests.size(), 1);
}

void TestUpdateCheck::aConnectedMeterIsClosedOnlyWhenTheUserSays_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("yes"); // to closing with the meter connected
    QTest::newRow("no meter") << false << false;
    QTest::newRow("a meter, closed") << true << true;
    QTest::newRow("a meter, kept") << true << false;
}

// Yes to the download closes the program as it says; with a meter connected
// only once the user agrees to end that connection.
void TestUpdateCheck::aConnectedMeterIsClosedOnlyWhenTheUserSays() {
    QFETCH(bool, connected);
    QFETCH(bool, yes);
    QTemporaryDir program;
    linkShippedProgram(program.path());
    FakeUpdateServer server;
    server.answers.insert("/Software/orvo_version.txt", Answer{{ok("101")}});
    writeSettings(program.path(), server.port(), 5000);
    test::ShellFixture f(program.path());
    f.endSplash();
    if (connected)
        f.connectAndIdentify();
    // The first answer is yes to the download question; the second answers the question about
    // ending the meter connection, asked only when a meter is connected.
    f.messages.answers = {platform::MessageResult::Yes,
                          yes ? platform::MessageResult::Yes : platform::MessageResult::No};
    f.window->mnuCheckUpdate()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->updateCheck()->running(), 5000);
    QCOMPARE(f.desktop.opened.size(), 1);
    // The program closes when no meter is connected, or when the user agrees to end the
    // connection.
    const bool closes = !connected || yes;
    QCOMPARE(f.messages.shown.size(), connected ? 2 : 1);
    if (connected) {
        QCOMPARE(f.messages.shown[1].text, "The download is open in your browser. Close ORVO now "
                                           "and end the connection to meter 0012D687?");
        QCOMPARE(f.messages.shown[1].buttons, platform::MessageButtons::YesNo);
    }
    // Waits until the log does or does not show the program closed, as the row expects.
    QTRY_COMPARE(f.logMessages().contains("Closed applcation"), closes);
    if (!closes) {
        QVERIFY(f.window->isConnected());
        // After a refusal the window keeps reading the meter, and the status panel still says
        // Connected.
        f.tick(); // the meter is still read
        QCOMPARE(f.window->statusPanel(1)->text(), "Connected");
    }
}

QTEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"

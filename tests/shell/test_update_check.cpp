#include "platform/registry.h"
#include "recorders.h"
#include "shell/update_check.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

namespace {

// A one-shot HTTP server on 127.0.0.1 that records the request and answers
// with the pieces it is given (or stays silent).
class FakeUpdateServer : public QObject {
public:
    explicit FakeUpdateServer(QList<QByteArray> pieces, bool silent = false)
        : m_pieces(std::move(pieces)), m_silent(silent) {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray request;

private:
    void accept() {
        QTcpSocket* socket = m_server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            request += socket->readAll();
            if (!request.endsWith("\r\n\r\n") || m_silent)
                return;
            for (const QByteArray& piece : m_pieces) {
                socket->write(piece);
                socket->flush();
                socket->waitForBytesWritten(1000);
                QTest::qWait(50); // separate arrivals
            }
        });
    }
    QTcpServer m_server;
    QList<QByteArray> m_pieces;
    bool m_silent;
};

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void answers_data();
    void answers();
    void closedPortReportsTheSocketError();
    void silentServerTimesOut();
    void newerVersionOpensTheInstallerAndCloses();

private:
    void run(quint16 port, int timeoutMs = 5000);
    QTemporaryDir m_program;
};

void TestUpdateCheck::init() {
    platform::Registry registry(m_program.filePath("registry.ini"));
    registry.write("HKLM\\Software\\Norvane Development Kit\\version", "100");
    QVERIFY(registry.save());
}

void TestUpdateCheck::run(quint16 port, int timeoutMs) {
    QFile ini(m_program.filePath("update.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("host = 127.0.0.1\nport = %1\ntimeout = %2\n")
                  .arg(port)
                  .arg(timeoutMs)
                  .toLatin1());
    ini.close();
    UpdateCheck check;
    QSignalSpy done(&check, &UpdateCheck::finished);
    check.start(m_program.path());
    QVERIFY(done.wait(timeoutMs + 5000));
}

void TestUpdateCheck::answers_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("message");
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    const QString failed = "Couldn't recieve version data from update server: ";
    QTest::newRow("equal") << QList<QByteArray>{ok + "100\r\n"} << "You have the current version";
    QTest::newRow("older") << QList<QByteArray>{ok + " 99 "} << "You have the current version";
    QTest::newRow("404") << QList<QByteArray>{"HTTP/1.1 404 Not Found\r\n\r\n101"}
                         << "Couldn't find the version file on the update server";
    QTest::newRow("HTTP/1.0 200") << QList<QByteArray>{"HTTP/1.0 200 OK\r\n\r\n101"}
                                  << "Couldn't find the version file on the update server";
    QTest::newRow("two pieces: body in the second")
        << QList<QByteArray>{ok, "101"} << failed + "The version data is not a whole number: \"\"";
    QTest::newRow("no body") << QList<QByteArray>{"HTTP/1.1 200 OK\r\nServer: x\r\n"}
                             << failed + "the answer has no body";
    QTest::newRow("html body")
        << QList<QByteArray>{ok + "<html>101</html>"}
        << failed + "The version data is not a whole number: \"<html>101</html>\"";
    QTest::newRow("huge number") << QList<QByteArray>{ok + "99999999999"}
                                 << failed +
                                        "The version data is not a whole number: \"99999999999\"";
}

void TestUpdateCheck::answers() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, message);
    test::MessageRecorder messages;
    FakeUpdateServer server(pieces);
    run(server.port());
    QCOMPARE(server.request, QByteArray("GET /Software/orvo_version.txt HTTP/1.1\r\nHost: "
                                        "127.0.0.1\r\nAccept: */*\r\n\r\n"));
    QCOMPARE(messages.texts(), QStringList{message});
    QCOMPARE(messages.shown.front().buttons, platform::MessageButtons::Ok);
}

void TestUpdateCheck::closedPortReportsTheSocketError() {
    test::MessageRecorder messages;
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    run(port);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.texts().front().startsWith("Check for update failed: "));
    QVERIFY(messages.texts().front().size() > QString("Check for update failed: ").size());
}

void TestUpdateCheck::silentServerTimesOut() {
    test::MessageRecorder messages;
    FakeUpdateServer server({}, true);
    run(server.port(), 300);
    QCOMPARE(messages.texts(),
             QStringList{"Check for update failed: the update server did not answer within 0.3 "
                         "seconds"});
}

void TestUpdateCheck::newerVersionOpensTheInstallerAndCloses() {
    test::DesktopRecorder desktop;
    for (const bool yes : {false, true}) {
        test::MessageRecorder messages;
        messages.answers.push_back(yes ? platform::MessageResult::Yes
                                       : platform::MessageResult::No);
        FakeUpdateServer server({"HTTP/1.1 200 OK\r\n\r\n101\r\n"});
        bool killed = false;
        QFile ini(m_program.filePath("update.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("host = 127.0.0.1\nport = %1\n").arg(server.port()).toLatin1());
        ini.close();
        UpdateCheck check;
        check.setKillApplication([&] { killed = true; });
        QSignalSpy done(&check, &UpdateCheck::finished);
        check.start(m_program.path());
        QVERIFY(done.wait(5000));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.front().title, "ORVO Software Update");
        QCOMPARE(messages.shown.front().text,
                 "A new version of ORVO was found. Do you want to download the update? (This will "
                 "close the application)");
        QCOMPARE(killed, yes);
        QCOMPARE(desktop.opened.size(), yes ? 1 : 0);
    }
    QCOMPARE(desktop.opened.front().path(), "/Software/orvo_install.exe");
}

QTEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"

// The serial transport against a scripted far end on a real pseudo-terminal:
// what it puts on the wire, what it makes of every kind of reply, and how it
// takes and gives back the port.
#include "pontis/protocol/link_request.h"
#include "pontis/transport_factory.h"
#include "pontis/transports/serial/serial_transport.h"
#include "pty_peer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/ioctl.h>
#include <termios.h>

using namespace orvo;
using test::PtyPeer;
using F = PontisReply::Flag;

namespace {

// Link settings shared by every test: the bus address 127 is what requestsOnTheWire expects on
// each outgoing frame, and the 150 ms reply timeout bounds how long the silent and incomplete
// cases in replies wait before failing.
LinkSettings settings() {
    LinkSettings s;
    s.vendorId = 1204;
    s.productId = -3534;
    s.busAddress = 127;
    s.replyTimeoutMs = 150;
    return s;
}

// Builds a reply that carries the request's own address and sequence, so the transport accepts it
// as the answer to that request unless a script changes one of them afterwards.
LinkFrame replyFor(const LinkFrame& request, LinkCode code, const QByteArray& payload = {}) {
    LinkFrame r;
    r.address = request.address;
    r.sequence = request.sequence;
    r.code = static_cast<std::uint8_t>(code);
    r.payload = payload;
    return r;
}

QByteArray page() {
    return QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
}

// The meter as it should be: a read gets as many bytes as it asked for.
PtyPeer::Answer wellBehaved(const LinkFrame& request) {
    // Answers every request with Ok; only a read gets data, taken from sixteen copies of the
    // 16-byte page (256 bytes) cut to the length the request asks for, while every other request
    // gets an empty payload.
    const std::optional<LinkRequest> r = LinkRequest::fromFrame(request);
    QByteArray data;
    if (r && r->code == LinkCode::Read)
        data = page().repeated(16).left(r->replyLength());
    return {{replyFor(request, LinkCode::Ok, data).encode()}};
}

// Scripts for one page read, by name.
PtyPeer::Answer scripted(const QString& kind, const LinkFrame& rq) {
    // good is the correctly matched page reply, and other is a copy that the mismatch scripts
    // alter before encoding.
    const QByteArray good = replyFor(rq, LinkCode::Ok, page()).encode();
    LinkFrame other = replyFor(rq, LinkCode::Ok, page());
    if (kind == QLatin1String("short page"))
        return {{replyFor(rq, LinkCode::Ok, page().left(8)).encode()}};
    if (kind == QLatin1String("long page"))
        return {{replyFor(rq, LinkCode::Ok, page() + "!").encode()}};
    if (kind == QLatin1String("unknown reply code"))
        return {{replyFor(rq, LinkCode(0x9F), page()).encode()}};
    if (kind == QLatin1String("refusal with control bytes"))
        return {{replyFor(rq, LinkCode::Refused, QByteArray("Bad\x01\n", 5)).encode()}};
    if (kind == QLatin1String("empty refusal"))
        return {{replyFor(rq, LinkCode::Refused).encode()}};
    if (kind == QLatin1String("bad request"))
        return {{replyFor(rq, LinkCode::BadRequest, "flags").encode()}};
    if (kind == QLatin1String("earlier sequence only")) {
        // The cast keeps the sequence in one byte, so a request with sequence 0 gets a reply
        // numbered 255.
        other.sequence = std::uint8_t(rq.sequence - 1);
        return {{other.encode()}};
    }
    if (kind == QLatin1String("other bus address only")) {
        other.address = 126;
        return {{other.encode()}};
    }
    if (kind == QLatin1String("echo, stale reply, then the reply")) {
        other.sequence = std::uint8_t(rq.sequence - 1);
        // Two chunks: first the request echoed back followed by a reply with a stale sequence,
        // then the real reply, which the transport must still pick out.
        return {{rq.encode() + other.encode(), good}};
    }
    if (kind == QLatin1String("reply in pieces"))
        return {{good.left(3), good.mid(3, 7), good.mid(10)}};
    if (kind == QLatin1String("half a reply"))
        return {{good.left(good.size() / 2)}};
    // The shortest run that no frame can be, ended by a zero.
    if (kind == QLatin1String("overrun, then silence"))
        return {{QByteArray(LinkFrame::MaxEncoded + 1, '\x55') + QByteArray(1, '\0')}};
    // Any kind not listed gets a default Answer.
    return {};
}

} // namespace

// Each slot is a QtTest case, and each name ending in _data supplies the rows for the slot of the
// same name without it.
class TestSerialTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestsOnTheWire();
    void replies_data();
    void replies();
    void portIsExclusiveAndReleasedAtOnce();
    void hangUpIsALostInterface();
    void openErrors_data();
    void openErrors();
};

void TestSerialTransport::requestsOnTheWire() {
    PtyPeer peer;
    QVERIFY(peer.ok());
    peer.serve(wellBehaved);
    QString error;
    // A default SerialLine is used here; openErrors covers line rates and character frames.
    auto t = SerialTransport::open(peer.path(), SerialLine{}, settings(), &error);
    QVERIFY2(t, qPrintable(error));
    // The power mode -2 goes out as the two-byte value fffe, the first payload checked below.
    QCOMPARE(t->setPowerMode(-2).flags(), 0u);
    // The reply comes back as exactly one 16-byte page, so with wellBehaved a length of 0 asks for
    // a whole page; on the wire this becomes 00100003, where 0xFF00 with length 3 and both flags
    // false gives ff000300.
    const PontisReply pageRead = t->readMemory(0x0010, 0, true, true);
    QCOMPARE(pageRead.flags(), 0u);
    QCOMPARE(pageRead.data(), page());
    QCOMPARE(t->readMemory(0xFF00, 3, false, false).data(), page().left(3));
    QCOMPARE(t->writeMemory(0x0100, QByteArray::fromHex("1234"), false).flags(), 0u);

    const QList<LinkFrame> wire = peer.requests();
    QCOMPARE(wire.size(), 4);
    const QByteArray payloads[] = {QByteArray::fromHex("fffe"), QByteArray::fromHex("00100003"),
                                   QByteArray::fromHex("ff000300"),
                                   QByteArray::fromHex("0100001234")};
    const int codes[] = {0x01, 0x02, 0x02, 0x03};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(wire[i].address, std::uint8_t(127));
        // Sequence numbers rise by one per request from wherever the transport started, compared
        // as bytes so that a wrap past 255 still matches.
        QCOMPARE(wire[i].sequence, std::uint8_t(wire[0].sequence + i));
        QCOMPARE(int(wire[i].code), codes[i]);
        QCOMPARE(wire[i].payload, payloads[i]);
    }
    // Bytes on the wire: one frame out and one back per request.
    QCOMPARE(t->counters().requests, quint64(4));
    // Each encoded request here is eight bytes longer than its payload of 2, 4, 4 or 5 bytes,
    // giving 47 bytes sent for the four requests.
    QCOMPARE(t->counters().bytesSent, quint64(10 + 12 + 12 + 13));
}

void TestSerialTransport::replies_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<QString>("errorString");
    // Plain Failed is for replies the meter sent and the transport understood, so the request is
    // known not to have been carried out.
    const uint failed = F::Failed;
    // Sent, and no answer that could be read: a write may have been made.
    const uint unanswered = F::Failed | F::Unanswered;
    // A reply with the wrong sequence or bus address is ignored rather than reported, so those
    // reads wait out the 150 ms timeout as if the meter had said nothing.
    const uint silent = F::Failed | F::TimeOut | F::Silent | F::Unanswered;
    const QString malformed = QStringLiteral("Malformed reply from meter");
    QTest::newRow("short page") << "short page" << unanswered << malformed;
    QTest::newRow("long page") << "long page" << unanswered << malformed;
    QTest::newRow("unknown reply code") << "unknown reply code" << unanswered << malformed;
    // Each control byte in the refusal text ("\x01" and "\n") shows up as '?' in the error string.
    QTest::newRow("refusal with control bytes")
        << "refusal with control bytes" << failed << QStringLiteral("Bad??");
    // With no text from the meter, a refusal falls back to a fixed message.
    QTest::newRow("empty refusal")
        << "empty refusal" << failed << QStringLiteral("Meter refused the request");
    QTest::newRow("bad request") << "bad request" << failed
                                 << QStringLiteral("Meter rejected the request");
    QTest::newRow("earlier sequence only")
        << "earlier sequence only" << silent << QStringLiteral("Meter did not answer");
    QTest::newRow("other bus address only")
        << "other bus address only" << silent << QStringLiteral("Meter did not answer");
    QTest::newRow("echo, stale reply, then the reply")
        << "echo, stale reply, then the reply" << 0u << QString();
    QTest::newRow("reply in pieces") << "reply in pieces" << 0u << QString();
    // Bytes did arrive, so this times out without Silent, and the partial frame counts as
    // unanswered.
    QTest::newRow("half a reply") << "half a reply" << uint(F::Failed | F::TimeOut | F::Unanswered)
                                  << QStringLiteral("Incomplete reply from meter");
    QTest::newRow("overrun, then silence")
        << "overrun, then silence" << unanswered << QStringLiteral("Corrupted reply from meter");
}

void TestSerialTransport::replies() {
    QFETCH(QString, kind);
    QFETCH(uint, flags);
    QFETCH(QString, errorString);
    PtyPeer peer;
    QVERIFY(peer.ok());
    // The row's kind is captured by value so that the peer answers every request with that script.
    peer.serve([kind](const LinkFrame& rq) { return scripted(kind, rq); });
    QString error;
    auto t = SerialTransport::open(peer.path(), SerialLine{}, settings(), &error);
    QVERIFY2(t, qPrintable(error));
    const PontisReply r = t->readMemory(0x0010, 0, true, false);
    QCOMPARE(r.flags(), flags);
    QCOMPARE(r.errorString(), errorString);
    // Never part of a page, never more than one.
    QCOMPARE(r.data(), flags ? QByteArray() : page());
    // On failure, the debug text must name the operation and its address.
    if (flags)
        QVERIFY2(r.DebugString().contains(QLatin1String("read RAM 0x0010")),
                 qPrintable(r.DebugString()));
}

void TestSerialTransport::portIsExclusiveAndReleasedAtOnce() {
    PtyPeer peer;
    QVERIFY(peer.ok());
    peer.serve(wellBehaved);
    // The line as someone else left it: canonical, echoing, 9600 baud.
    termios before{};
    // The slave is set up before the transport opens it, so the checks after close can tell
    // whether the transport put back what it found.
    tcgetattr(peer.heldSlave(), &before);
    before.c_lflag |= ICANON | ECHO;
    cfsetospeed(&before, B9600);
    QCOMPARE(tcsetattr(peer.heldSlave(), TCSANOW, &before), 0);
    auto exclusive = [&] {
        // Starts at -1 so that a failed ioctl cannot pass for either 0 or 1.
        int on = -1;
        ioctl(peer.heldSlave(), TIOCGEXCL, &on);
        return on;
    };

    QString error;
    auto first = SerialTransport::open(peer.path(), SerialLine{}, settings(), &error);
    QVERIFY2(first, qPrintable(error));
    QCOMPARE(exclusive(), 1);
    // A second open of the same path fails while the first still holds it.
    QVERIFY(!SerialTransport::open(peer.path(), SerialLine{}, settings(), &error));
    QCOMPARE(error, peer.path() + QStringLiteral(" is in use by another program"));
    // The first transport keeps working after the refused second open.
    QCOMPARE(first->setPowerMode(1).flags(), 0u);

    first->close();
    // Nothing of the transport stays on the tty: not the exclusive use (which
    // would keep everyone but root out), not its line settings.
    QCOMPARE(exclusive(), 0);
    termios after{};
    tcgetattr(peer.heldSlave(), &after);
    QVERIFY(after.c_lflag & ICANON);
    QCOMPARE(cfgetospeed(&after), speed_t(B9600));
    // A fresh open after close succeeds and can talk to the meter.
    auto second = SerialTransport::open(peer.path(), SerialLine{}, settings(), &error);
    QVERIFY2(second, qPrintable(error));
    QCOMPARE(second->setPowerMode(1).flags(), 0u);
}

void TestSerialTransport::hangUpIsALostInterface() {
    PtyPeer peer;
    QVERIFY(peer.ok());
    // The peer sends no bytes and hangs up on the first request.
    peer.serve([](const LinkFrame&) { return PtyPeer::Answer{{}, true}; });
    QString error;
    auto t = SerialTransport::open(peer.path(), SerialLine{}, settings(), &error);
    QVERIFY2(t, qPrintable(error));
    // Gone after the request went out: whether it was carried out is unknown.
    const PontisReply lost = t->readMemory(0, 0, true, false);
    // Unanswered is set because the request had been sent before the device went away.
    QCOMPARE(lost.flags(), uint(F::Failed | F::Lost | F::Down | F::Unanswered));
    QCOMPARE(lost.errorString(), QStringLiteral("Link device lost"));
    QVERIFY2(lost.DebugString().contains(peer.path()), qPrintable(lost.DebugString()));
    // The transport is done with the device: it answers at once from now on.
    QCOMPARE(t->setPowerMode(1).flags(), uint(F::Failed | F::Lost | F::Down));
    QCOMPARE(peer.requests().size(), 1);
}

void TestSerialTransport::openErrors_data() {
    QTest::addColumn<QString>("device"); // "PTY": a working pseudo-terminal
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    // Each row names a device, a line rate and a character frame, along with the exact error
    // makeTransport must give; an empty error means it must succeed.
    QTest::newRow("no such device") << "/nonexistent/ttyACM0" << 115200 << "8N1"
                                    << "No link device at /nonexistent/ttyACM0";
    QTest::newRow("not a tty") << "FILE" << 115200 << "8N1"
                               << "FILE is not a serial port";
    QTest::newRow("no device named") << "" << 115200 << "8N1"
                                     << "pontis.ini names no serial device";
    QTest::newRow("odd line rate") << "PTY" << 12345 << "8N1"
                                   << "Line rate 12345 is not supported";
    QTest::newRow("no line rate") << "PTY" << 0 << "8N1"
                                  << "pontis.ini: baud = 0 is not a line rate";
    QTest::newRow("odd frame") << "PTY" << 9600 << "9N1"
                               << "pontis.ini: line = \"9N1\" is not a character frame such as "
                                  "8N1, 8E1 or 7E2";
    // The frame is accepted in lower case as well.
    QTest::newRow("7E2 is fine") << "PTY" << 9600 << "7e2"
                                 << "";
}

void TestSerialTransport::openErrors() {
    QFETCH(QString, device);
    QFETCH(int, baud);
    QFETCH(QString, line);
    QFETCH(QString, error);
    // A working peer is made for every row, though only the PTY rows use its path.
    PtyPeer peer;
    QVERIFY(peer.ok());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain.txt"));
    // Creates an empty regular file; the temporary QFile closes it at the end of the statement,
    // and QTemporaryDir removes it when the test ends.
    QFile(file).open(QIODevice::WriteOnly);
    PontisConfig config;
    config.transport = QStringLiteral("serial");
    config.device = device == QLatin1String("PTY")    ? peer.path()
                    : device == QLatin1String("FILE") ? file
                                                      : device;
    config.baudRate = baud;
    config.line = line;
    QString why;
    const std::unique_ptr<Transport> t = makeTransport(config, settings(), &why);
    // The placeholder FILE in the expected text is replaced by the real temporary path before
    // comparing.
    QCOMPARE(why, QString(error).replace(QLatin1String("FILE"), file));
    QCOMPARE(bool(t), error.isEmpty());
}

// Runs the test class with a non-GUI application object, since no widgets are involved.
QTEST_GUILESS_MAIN(TestSerialTransport)
#include "test_serial_transport.moc"

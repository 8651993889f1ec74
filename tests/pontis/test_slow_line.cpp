// A line that takes the time hardware takes: zentor-emu's latency and pace
// (options, commands and profile) and the in-process meter's, from its
// profile. Times are held against a lower bound only: a loaded machine can
// make an exchange later, never earlier.
#include "emulator_process.h"
#include "pontis/transports/serial/serial_transport.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "support/files.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

namespace {

// What the far end asks, and the characters each takes on the wire.
enum class Ask { Page, LongRead, LongWrite };

PontisReply ask(Transport& t, Ask what) {
    switch (what) {
    case Ask::Page: // 12 characters out, 24 back
        return t.readMemory(0x20, 0, true, false);
    case Ask::LongRead: // 12 out, 208 back
        return t.readMemory(0x100, 200, false, false);
    case Ask::LongWrite: // 211 out, 8 back
        break;
    }
    return t.writeMemory(0x100, QByteArray(200, '\x5a'), false);
}

LinkSettings patientSettings() {
    LinkSettings s;
    s.busAddress = 127;
    // Long enough for a 200-byte request and its reply at 9600 baud.
    s.replyTimeoutMs = 2000;
    return s;
}

} // namespace

Q_DECLARE_METATYPE(Ask)

class TestSlowLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exchangesTakeTheLinesTime_data();
    void exchangesTakeTheLinesTime();
    void emulatorCountsTheBytesOnTheWire();
    void emulatorRefusesABadLine_data();
    void emulatorRefusesABadLine();
};

void TestSlowLine::exchangesTakeTheLinesTime_data() {
    QTest::addColumn<bool>("emulated");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<Ask>("what");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("minimumMs");
    // At 9600 baud 8N1 a character takes 1.04 ms: a page read's 36 take
    // 37.5 ms, a 200-byte read's or write's about 228 ms, whichever way most
    // of the bytes go. The bounds leave a few per cent for rounding.
    const QStringList pace9600{"--pace", "--baud", "9600"};
    QTest::newRow("emulator --latency")
        << true << QStringList{"--latency", "20"} << QString() << Ask::Page << 5 << 95.0;
    QTest::newRow("emulator latency command")
        << true << QStringList{"-c", "latency 20"} << QString() << Ask::Page << 5 << 95.0;
    QTest::newRow("emulator --pace, page reads")
        << true << pace9600 << QString() << Ask::Page << 4 << 142.0;
    QTest::newRow("emulator --pace, a long reply")
        << true << pace9600 << QString() << Ask::LongRead << 1 << 200.0;
    QTest::newRow("emulator --pace, a long request")
        << true << pace9600 << QString() << Ask::LongWrite << 1 << 200.0;
    // 12 bits a character: 45 ms a page read, where 8N1 would take 37.5.
    QTest::newRow("emulator pace command with a frame")
        << true << QStringList{"-c", "pace 9600 8E2"} << QString() << Ask::Page << 4 << 170.0;
    QTest::newRow("emulator pace on takes --baud")
        << true << QStringList{"--baud", "9600", "-c", "pace on"} << QString() << Ask::Page << 4
        << 142.0;
    // 18.75 ms of wire and 10 ms of latency a page read.
    QTest::newRow("emulator latency and pace add")
        << true << QStringList{"--pace", "--baud", "19200", "--latency", "10"} << QString()
        << Ask::Page << 4 << 108.0;
    QTest::newRow("emulator profile") << true << QStringList() << "latency = 10\npace = 19200\n"
                                      << Ask::Page << 4 << 108.0;
    QTest::newRow("in-process latency")
        << false << QStringList() << "latency = 20" << Ask::Page << 5 << 95.0;
    QTest::newRow("in-process pace")
        << false << QStringList() << "pace = 9600 8N1" << Ask::Page << 4 << 142.0;
    QTest::newRow("in-process pace, a long request")
        << false << QStringList() << "pace = 9600" << Ask::LongWrite << 1 << 200.0;
    QTest::newRow("in-process latency and pace add")
        << false << QStringList() << "latency = 10\npace = 19200" << Ask::Page << 4 << 108.0;
}

void TestSlowLine::exchangesTakeTheLinesTime() {
    QFETCH(bool, emulated);
    QFETCH(QStringList, arguments);
    QFETCH(QString, profile);
    QFETCH(Ask, what);
    QFETCH(int, count);
    QFETCH(double, minimumMs);
    QTemporaryDir dir;
    test::EmulatorProcess emulator;
    std::unique_ptr<Transport> transport;
    if (emulated) {
        const QString file = dir.filePath(QStringLiteral("slow.profile"));
        QVERIFY(test::writeFile(file, profile.toUtf8()));
        QString error;
        QVERIFY2(emulator.start(arguments + QStringList{"--profile", file}, &error),
                 qPrintable(error));
        transport = SerialTransport::open(emulator.port(), SerialLine(), patientSettings(), &error);
        QVERIFY2(transport, qPrintable(error));
    } else {
        auto meter = std::make_shared<SimulatedMeter>();
        meter->loadProfileText(profile);
        transport = std::make_unique<SimulatorTransport>(meter);
    }
    QCOMPARE(transport->setPowerMode(1).flags(), 0u);

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        const PontisReply reply = ask(*transport, what);
        QVERIFY2(!reply.isErrorFlagged(), qPrintable(reply.DebugString()));
    }
    const double elapsedMs = double(clock.nsecsElapsed()) / 1e6;
    QVERIFY2(elapsedMs >= minimumMs,
             qPrintable(QStringLiteral("%1 ms, at least %2 due").arg(elapsedMs).arg(minimumMs)));
}

// What crossed the line, as the emulator counts it, is what the transport
// sent and received, to the byte.
void TestSlowLine::emulatorCountsTheBytesOnTheWire() {
    test::EmulatorProcess emulator;
    QString error;
    QVERIFY2(emulator.start({"--pace", "--latency", "1"}, &error), qPrintable(error));
    auto transport =
        SerialTransport::open(emulator.port(), SerialLine(), patientSettings(), &error);
    QVERIFY2(transport, qPrintable(error));
    QCOMPARE(transport->setPowerMode(1).flags(), 0u); // 10 out, 8 back
    for (int i = 0; i < 3; ++i)
        QCOMPARE(ask(*transport, Ask::Page).flags(), 0u);
    QCOMPARE(ask(*transport, Ask::LongWrite).flags(), 0u);
    const quint64 in = emulator.stat(QStringLiteral("bytesin")).toULongLong();
    const quint64 out = emulator.stat(QStringLiteral("bytesout")).toULongLong();
    QCOMPARE(in, quint64(10 + 3 * 12 + 211));
    QCOMPARE(out, quint64(8 + 3 * 24 + 8));
    QCOMPARE(in, transport->counters().bytesSent);
    QCOMPARE(out, transport->counters().bytesReceived);
}

void TestSlowLine::emulatorRefusesABadLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("latency not a number")
        << QStringList{"--latency", "soon"} << "--latency wants 0 to 10000 ms";
    QTest::newRow("latency below zero")
        << QStringList{"--latency", "-1"} << "--latency wants 0 to 10000 ms";
    QTest::newRow("pace at no real rate")
        << QStringList{"--pace", "--baud", "50"} << "--pace wants a --baud from 300 to 4000000";
    QTest::newRow("latency command too long")
        << QStringList{"-c", "latency 10001"} << "a latency is 0 to 10000 ms";
    QTest::newRow("pace command with no frame")
        << QStringList{"-c", "pace 9600 9X1"} << "a pace is \"off\" or a line rate";
    QTest::newRow("pace command with no rate")
        << QStringList{"-c", "pace fast"} << "not a number: \"fast\"";
}

void TestSlowLine::emulatorRefusesABadLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QProcess emulator;
    emulator.setProcessChannelMode(QProcess::MergedChannels);
    emulator.start(QStringLiteral(ZENTOR_EMU_PATH),
                   QStringList{"--link", dir.filePath(QStringLiteral("zentor0"))} + arguments);
    QVERIFY(emulator.waitForFinished(10000));
    QCOMPARE(emulator.exitCode(), 2);
    const QString output = QString::fromUtf8(emulator.readAll());
    QVERIFY2(output.contains(message), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestSlowLine)
#include "test_slow_line.moc"

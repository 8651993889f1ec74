// The router talking to zentor-emu over a real pseudo-terminal, through the
// serial transport that pontis.ini selects.
#include "comm/connection_router.h"
#include "emulator_process.h"
#include "platform/main_log.h"
#include "platform/paths.h"
#include "pontis/transports/serial/pseudo_terminal.h"
#include "pontis/transports/serial/serial_transport.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace orvo;
using F = PontisReply::Flag;

namespace {

// A plug-in stand-in for the read cycle: it only has to be callable.
class PageOwner : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void UpdateValue(const QList<qint32>& pages) { updates << pages; }
    QList<QList<qint32>> updates;
};

// The owner of queued writes: how each ended, as "done 1792" or
// "failed 1792: reason".
class WriteOwner : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void WriteIsDone(qint32& address) {
        heard << QStringLiteral("done %1").arg(address);
    }
    Q_INVOKABLE void WriteFailed(qint32& address, const QString& reason) {
        heard << QStringLiteral("failed %1: %2").arg(address).arg(reason);
    }
    QStringList heard;
};

const QByteArray Pattern = QByteArray::fromHex("101112131415161718191a1b1c1d1e1f");

// A program folder whose pontis.ini points at the emulator's symlink, a
// running emulator, and a router with its log.
struct SerialFixture {
    QTemporaryDir dir;
    test::EmulatorProcess emulator;
    MainLog log;
    std::unique_ptr<clsConnectionRouter> router;

    QString linkPath() const { return dir.filePath(QStringLiteral("zentor0")); }

    bool start(const QByteArray& ini, const QStringList& extraArguments = {}) {
        platform::setDataFolderOverride(dir.filePath(QStringLiteral("data")));
        platform::setProgramFolderOverride(dir.filePath(QStringLiteral("program")));
        if (!test::writeFile(dir.filePath(QStringLiteral("program/pontis.ini")), ini))
            return false;
        QString error;
        if (!emulator.start(QStringList{QStringLiteral("--link"), linkPath()} + extraArguments,
                            &error)) {
            qWarning() << "zentor-emu did not start:" << error;
            return false;
        }
        log.open(dir.filePath(QStringLiteral("main.log")));
        router = std::make_unique<clsConnectionRouter>();
        router->setLog(&log);
        return emulator.command(QStringLiteral("poke ram 0x10 ") + Pattern.toHex(' '))
            .startsWith(QLatin1String("ok"));
    }

    bool start() {
        return start(QStringLiteral("transport = serial\ndevice = %1\nbaud = 115200\n")
                         .arg(linkPath())
                         .toUtf8());
    }

    ~SerialFixture() {
        router.reset();
        emulator.stop();
        platform::setProgramFolderOverride({});
        platform::setDataFolderOverride({});
    }

    QStringList retryLines() const {
        QFile f(log.path());
        QStringList lines;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.contains("\tRetry: "))
                    lines << QString::fromUtf8(line.mid(line.indexOf('\t') + 1)).trimmed();
        return lines;
    }

    QString stat(const QString& name) { return emulator.stat(name); }
};

// Two pseudo-terminals joined at their master sides, like a null-modem cable
// between two serial ports: what is written to one slave comes out of the
// other. Both slaves stay held open here, so neither side sees a hang-up.
class NullModem {
public:
    NullModem() {
        for (PseudoTerminal& t : m_pty)
            if (!t.open())
                return;
        m_thread = std::thread([this] { carry(); });
    }
    ~NullModem() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    const QString& end(int i) const { return m_pty[i].path(); }

private:
    void carry() {
        while (!m_stop) {
            pollfd p[2] = {{m_pty[0].master(), POLLIN, 0}, {m_pty[1].master(), POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                char buffer[512];
                const ssize_t n =
                    (p[i].revents & POLLIN) ? ::read(m_pty[i].master(), buffer, 512) : 0;
                if (n > 0 && ::write(m_pty[1 - i].master(), buffer, size_t(n)) != n)
                    return;
            }
        }
    }

    PseudoTerminal m_pty[2];
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void identifiesReadsAndWritesOverTheLine();
    void quitAtStartQuits();
    void wireFaults_data();
    void wireFaults();
    void repeatRequestTravelsWithTheRetriedRead();
    void meterRefusalsComeBackAsText();
    void runsOfPagesOverTheLine_data();
    void runsOfPagesOverTheLine();
    void unplugMidCycleThenReconnect();
    void queuedWriteEndsOnceOnTheWire_data();
    void queuedWriteEndsOnceOnTheWire();
    void closeLinkReleasesThePortAtOnce();
    void otherBusAddressIsNotAnswered();
    void autoFindsTheLinkDevice();
    void autoFindsTheUdevName();
    void emulatorServesAProfile();
    void emulatorServesAGivenTty();
};

void TestSerialLink::identifiesReadsAndWritesOverTheLine() {
    SerialFixture f;
    QVERIFY(f.start());
    QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
    QCOMPARE(f.router->ReadData(44, 4, true).data(), QByteArray::fromHex("00010205"));
    const PontisReply page = f.router->PersistantRead(0, false);
    QCOMPARE(page.flags(), 0u);
    QCOMPARE(page.data().mid(8), QByteArray::fromHex("0012d68700010205"));
    QCOMPARE(f.router->PersistantRead(16, true).data(), Pattern);
    // An address past 16 bits is refused: it would reach the meter as its low
    // two bytes.
    QVERIFY(f.router->ReadData(65536 + 16, 4, true).RangeError());
    QCOMPARE(f.router->ReadData(16, 4, true).data(), Pattern.left(4));

    QCOMPARE(f.router->PersistantWrite(0x100, QByteArray::fromHex("1234"), false).flags(), 0u);
    QCOMPARE(f.emulator.command(QStringLiteral("peek eeprom 0x100 2")),
             QStringLiteral("ok peek 12 34"));
    QCOMPARE(f.router->WriteData(0x102, QByteArray(1, '\x56'), false).flags(), 0u);
    QCOMPARE(f.router->ReadData(0x100, 3, false).data(), QByteArray::fromHex("123456"));
    QVERIFY(f.retryLines().isEmpty());
}

void TestSerialLink::wireFaults_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<QString>("errorString");
    QTest::addColumn<int>("retries");
    const uint failed = F::Failed | F::Unanswered;
    const uint silent = F::Failed | F::TimeOut | F::Silent | F::Unanswered;
    const QString corrupted = QStringLiteral("Corrupted reply from meter");
    const QString noAnswer = QStringLiteral("Meter did not answer");
    // flags and errorString: one ReadData under the fault. retries: the
    // "Retry:" lines of one PersistantRead under it; 5 means it gave up.
    QTest::newRow("bad checksum") << "corrupt 1" << failed << corrupted << 1;
    QTest::newRow("dropped byte") << "drop 1" << failed << corrupted << 1;
    QTest::newRow("missing reply") << "mute 1" << silent << noAnswer << 1;
    QTest::newRow("reply after the time-out") << "delay 400 1" << silent << noAnswer << 1;
    QTest::newRow("reply late but in time") << "delay 60 1" << 0u << QString() << 0;
    QTest::newRow("garbage between frames") << "garbage 1" << 0u << QString() << 0;
    QTest::newRow("garbage before every reply") << "garbage always" << 0u << QString() << 0;
    QTest::newRow("meter times out") << "fault timeout 1" << silent << noAnswer << 1;
    QTest::newRow("checksum always bad") << "corrupt always" << failed << corrupted << 5;
    QTest::newRow("meter gone silent") << "mute always" << silent << noAnswer << 5;
}

void TestSerialLink::wireFaults() {
    QFETCH(QString, command);
    QFETCH(uint, flags);
    QFETCH(QString, errorString);
    QFETCH(int, retries);
    SerialFixture f;
    QVERIFY(f.start());
    QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);

    QVERIFY(f.emulator.command(command).startsWith(QLatin1String("ok")));
    const PontisReply once = f.router->ReadData(16, 16, true);
    QCOMPARE(once.flags(), flags);
    QCOMPARE(once.errorString(), errorString);
    if (flags == 0)
        QCOMPARE(once.data(), Pattern);
    else
        QVERIFY(once.data().isEmpty());

    QVERIFY(f.emulator.command(command).startsWith(QLatin1String("ok")));
    const PontisReply persistent = f.router->PersistantRead(16, true);
    const QStringList lines = f.retryLines();
    QCOMPARE(lines.size(), retries);
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith(QStringLiteral("Retry: %1 %2").arg(i + 1).arg(errorString)),
                 qPrintable(lines[i]));
    if (retries < 5) {
        QCOMPARE(persistent.flags(), 0u);
        // A late reply to an earlier attempt is never taken for this one.
        QCOMPARE(persistent.data(), Pattern);
    } else {
        QCOMPARE(persistent.flags(), flags);
    }

    // The line is clean again once the fault is over.
    QVERIFY(f.emulator.command(QStringLiteral("reset")).startsWith(QLatin1String("ok")));
    QCOMPARE(f.router->ReadData(16, 16, true).data(), Pattern);
}

void TestSerialLink::repeatRequestTravelsWithTheRetriedRead() {
    SerialFixture f;
    QVERIFY(f.start());
    QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
    QVERIFY(f.emulator.command(QStringLiteral("fault repeat 1")).startsWith(QLatin1String("ok")));
    const PontisReply once = f.router->ReadData(16, 16, true);
    QCOMPARE(once.flags(), uint(F::Failed | F::Repeat));
    QCOMPARE(once.errorString(), QStringLiteral("Meter asked to repeat the request"));

    QVERIFY(f.emulator.command(QStringLiteral("fault repeat 2")).startsWith(QLatin1String("ok")));
    const PontisReply persistent = f.router->PersistantRead(16, true);
    QCOMPARE(persistent.flags(), 0u);
    QCOMPARE(persistent.data(), Pattern);
    QVERIFY(f.retryLines().isEmpty());
    // Four reads in all; the two after a repeat request carried the flag.
    QCOMPARE(f.stat(QStringLiteral("reads")), QStringLiteral("4"));
    QCOMPARE(f.stat(QStringLiteral("repeats")), QStringLiteral("2"));
}

void TestSerialLink::meterRefusalsComeBackAsText() {
    SerialFixture f;
    QVERIFY(f.start());
    QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
    const PontisReply outside = f.router->ReadData(2040, 16, false);
    QCOMPARE(outside.flags(), uint(F::Failed));
    QCOMPARE(outside.errorString(), QStringLiteral("Address out of range"));

    QVERIFY(
        f.emulator.command(QStringLiteral("fault writefail 1")).startsWith(QLatin1String("ok")));
    const PontisReply refused = f.router->WriteData(0x100, QByteArray(2, '\x77'), false);
    QCOMPARE(refused.flags(), uint(F::Failed));
    QCOMPARE(refused.errorString(), QStringLiteral("Write to meter failed"));
    // A persistent write makes its second attempt and gets through.
    QVERIFY(
        f.emulator.command(QStringLiteral("fault writefail 1")).startsWith(QLatin1String("ok")));
    QCOMPARE(f.router->PersistantWrite(0x100, QByteArray(2, '\x77'), false).flags(), 0u);
    QCOMPARE(f.stat(QStringLiteral("writes")), QStringLiteral("3"));
    QCOMPARE(f.emulator.command(QStringLiteral("peek eeprom 0x100 2")),
             QStringLiteral("ok peek 77 77"));

    // Too long for one frame: refused before anything is sent.
    const PontisReply tooLong = f.router->WriteData(0, QByteArray(300, '\x01'), false);
    QCOMPARE(tooLong.errorString(), QStringLiteral("Write too long for the link"));
    QCOMPARE(f.stat(QStringLiteral("writes")), QStringLiteral("3"));
}

void TestSerialLink::runsOfPagesOverTheLine_data() {
    QTest::addColumn<QString>("limit"); // the emulator's max_read, or none
    QTest::addColumn<int>("first");     // read requests for 20 pages, then again
    QTest::addColumn<int>("again");
    QTest::addColumn<QString>("refusal"); // how a long read comes back, with its cause
    QTest::newRow("long reads served") << QString() << 2 << 2 << QString();
    // The first run refused, its 15 pages alone, then every page alone.
    QTest::newRow("refused as out of range")
        << QStringLiteral("16") << 21 << 20 << QStringLiteral("Address out of range");
    QTest::newRow("rejected as a bad request")
        << QStringLiteral("16 reject") << 21 << 20
        << QStringLiteral("Meter rejected the request: read too long");
}

void TestSerialLink::runsOfPagesOverTheLine() {
    QFETCH(QString, limit);
    QFETCH(int, first);
    QFETCH(int, again);
    QFETCH(QString, refusal);
    SerialFixture f;
    QVERIFY(f.start());
    QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
    f.router->setMemSize(256, 2048);
    if (!limit.isEmpty())
        QVERIFY(f.emulator.command("max_read " + limit).startsWith(QLatin1String("ok")));
    QByteArray pattern;
    for (int i = 0; i < 320; ++i)
        pattern += char(i * 13 + 7);
    QVERIFY(f.emulator.command("poke eeprom 0x100 " + pattern.toHex(' ')).startsWith("ok"));
    QList<qint32> pages;
    for (qint32 p = 16; p < 36; ++p)
        pages << p;
    for (const int reads : {first, first + again}) {
        QByteArray bytes;
        const PontisReply reply = f.router->readPages(
            pages, false, [&](qint32, const QByteArray& page) { bytes += page; });
        QCOMPARE(reply.flags(), 0u);
        QCOMPARE(bytes, pattern);
        // Requests, less the power mode: a rejected read counts as no read.
        QCOMPARE(f.stat(QStringLiteral("requests")).toInt() - 1, reads);
    }
    QVERIFY(f.retryLines().isEmpty());
    if (refusal.isEmpty())
        return;
    const PontisReply refused = f.router->ReadData(0x100, 48, false);
    QCOMPARE(refused.flags(), uint(F::Failed));
    QVERIFY2(refused.errorString() == refusal.section(':', 0, 0) &&
                 refused.DebugString().endsWith(refusal.section(':', 1).trimmed()),
             qPrintable(refused.errorString() + " / " + refused.DebugString()));
}

void TestSerialLink::queuedWriteEndsOnceOnTheWire_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("heard"); // by the owner, once the connection ended
    QTest::addColumn<QString>("held");  // the meter's bytes afterwards
    const QString lost = QStringLiteral("Lost connection to ORVO interface");
    QTest::newRow("acknowledged") << ""
                                  << "done 1792"
                                  << "ok peek 12 34";
    QTest::newRow("unplugged before the write") << "unplug"
                                                << "failed 1792: " + lost << "ok peek 00 00";
    QTest::newRow("refused by the meter") << "fault writefail -1"
                                          << "failed 1792: " + lost << "ok peek 00 00";
    // The meter wrote the bytes, the program heard nothing back: not done.
    QTest::newRow("reply lost") << "mute always"
                                << "failed 1792: Outcome unknown: " + lost << "ok peek 12 34";
    QTest::newRow("reply cut short") << "drop always"
                                     << "failed 1792: Outcome unknown: " + lost << "ok peek 12 34";
    QTest::newRow("the meter's answers lost")
        << "fault replylost always"
        << "failed 1792: Outcome unknown: " + lost << "ok peek 12 34";
    // The line goes as the request arrives: never made, but nothing says so.
    QTest::newRow("unplugged on the write")
        << "unplug write"
        << "failed 1792: Outcome unknown: " + lost << "ok peek 00 00";
}

void TestSerialLink::queuedWriteEndsOnceOnTheWire() {
    QFETCH(QString, fault);
    SerialFixture f;
    QVERIFY(f.start());
    QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
    f.router->setMemSize(256, 2048);
    WriteOwner owner;
    f.router->RegisterQueuedWrite(0x700, QByteArray::fromHex("1234"), false, &owner);
    if (!fault.isEmpty())
        QVERIFY(f.emulator.command(fault).startsWith(QLatin1String("ok")));
    QCOMPARE(f.router->UpdateMemoryEvent(false).isErrorFlagged(), !fault.isEmpty());
    // The watchdog ends the connection before the plug-ins go.
    f.router->endQueuedWrites(QStringLiteral("Lost connection to ORVO interface"));
    f.router->RemovePlugins();
    QTEST(owner.heard.join(QLatin1Char('|')), "heard");
    QVERIFY(f.emulator.command(QStringLiteral("reset")).startsWith(QLatin1String("ok")));
    QVERIFY(f.emulator.command(QStringLiteral("plug")).startsWith(QLatin1String("ok")));
    QTEST(f.emulator.command(QStringLiteral("peek eeprom 0x700 2")), "held");
}

void TestSerialLink::unplugMidCycleThenReconnect() {
    SerialFixture f;
    QVERIFY(f.start());
    PageOwner owner;
    auto connect = [&] {
        QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
        f.router->setMemSize(256, 2048);
        // Pages apart, so that each is a request of its own.
        for (qint32 page = 1; page < 12; page += 2)
            f.router->RegisterRead(page, true, &owner, 500);
    };
    connect();
    QCOMPARE(f.router->UpdateMemoryEvent(false).flags(), 0u);
    QCOMPARE(f.router->getDataFromMeter(16, 16, true).data(), Pattern);

    // The cable comes out on the third page read of the next cycle.
    QVERIFY(f.emulator.command(QStringLiteral("unplug 3")).startsWith(QLatin1String("ok")));
    const PontisReply lost = f.router->UpdateMemoryEvent(false);
    QVERIFY(lost.InterfaceLost());
    QVERIFY(lost.LinkDown());
    QVERIFY(!lost.MeterSilent());
    QCOMPARE(lost.errorString(), QStringLiteral("Link device lost"));
    QVERIFY(!f.emulator.waitFor(QStringLiteral("unplugged")).isEmpty());
    // Power mode, six pages, two more pages and the one the cable came out on.
    QCOMPARE(f.stat(QStringLiteral("requests")), QStringLiteral("10"));

    // What the watchdog does: power mode 0 without looking, disconnect, drop
    // the plug-ins. None of it may hang on the dead line.
    QVERIFY(f.router->ChangePowerMode(0).InterfaceLost());
    f.router->Disconnect();
    f.router->RemovePlugins();

    // While the device is away, connecting says so.
    const PontisReply away = f.router->ChangePowerMode(1);
    QVERIFY(away.InterfaceLost() && away.LinkDown());
    QVERIFY2(away.DebugString().contains(f.linkPath()), qPrintable(away.DebugString()));
    f.router->Disconnect();

    QVERIFY(f.emulator.command(QStringLiteral("plug")).startsWith(QLatin1String("ok plug")));
    connect();
    QCOMPARE(f.router->UpdateMemoryEvent(false).flags(), 0u);
    QCOMPARE(f.router->getDataFromMeter(16, 16, true).data(), Pattern);
}

void TestSerialLink::closeLinkReleasesThePortAtOnce() {
    SerialFixture f;
    QVERIFY(f.start());
    QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
    // While the router holds the port nobody else gets it...
    QString error;
    SerialLine line;
    QVERIFY(!SerialTransport::open(f.linkPath(), line, {}, &error));
    QVERIFY2(error.contains(QLatin1String("in use")), qPrintable(error));
    // ...and after Disconnect the next connect opens it again at once.
    for (int round = 0; round < 3; ++round) {
        f.router->Disconnect();
        QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
        QCOMPARE(f.router->ReadData(16, 16, true).data(), Pattern);
    }
    f.router->Disconnect();
    QVERIFY2(SerialTransport::open(f.linkPath(), line, {}, &error), qPrintable(error));
}

void TestSerialLink::otherBusAddressIsNotAnswered() {
    SerialFixture f;
    QVERIFY(f.start());
    f.router->link()->setBusAddress(5);
    const PontisReply r = f.router->ChangePowerMode(1);
    QVERIFY(r.TimeOutError() && r.MeterSilent());
    QCOMPARE(f.stat(QStringLiteral("ignored")), QStringLiteral("1"));
    QCOMPARE(f.stat(QStringLiteral("requests")), QStringLiteral("0"));
}

void TestSerialLink::autoFindsTheLinkDevice() {
    SerialFixture f;
    // A USB link device whose tty is named like the emulator's symlink.
    const QString device = f.dir.filePath(QStringLiteral("sys/bus/usb/devices/1-2"));
    QVERIFY(test::writeFile(device + QStringLiteral("/idVendor"), "04b4\n"));
    QVERIFY(test::writeFile(device + QStringLiteral("/idProduct"), "f232\n"));
    QVERIFY(QDir().mkpath(device + QStringLiteral("/1-2:1.0/tty/zentor0")));
    QVERIFY(f.start(QStringLiteral("transport = serial\ndevice = auto\nsysfs = %1\ndevdir = %2\n")
                        .arg(f.dir.filePath(QStringLiteral("sys")), f.dir.path())
                        .toUtf8()));
    QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
    QCOMPARE(f.router->PersistantRead(16, true).data(), Pattern);

    // Without the device the link says what is missing.
    f.router->Disconnect();
    QVERIFY(QDir(device).removeRecursively());
    const PontisReply none = f.router->ChangePowerMode(1);
    QVERIFY(none.InterfaceLost() && none.LinkDown());
    QVERIFY2(none.DebugString().startsWith(QLatin1String("No ORVO link device attached")),
             qPrintable(none.DebugString()));
}

void TestSerialLink::autoFindsTheUdevName() {
    SerialFixture f;
    // The udev rule's stable name for the tty, and no USB device in sysfs.
    QVERIFY(QDir().mkpath(f.dir.filePath(QStringLiteral("dev"))));
    QVERIFY(QFile::link(f.linkPath(), f.dir.filePath(QStringLiteral("dev/zentor-link"))));
    QVERIFY(f.start(QStringLiteral("transport = serial\ndevice = auto\nsysfs = %1\ndevdir = %2\n")
                        .arg(f.dir.filePath(QStringLiteral("sys")), f.dir.filePath("dev"))
                        .toUtf8()));
    QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
    QCOMPARE(f.router->PersistantRead(16, true).data(), Pattern);
}

void TestSerialLink::emulatorServesAProfile() {
    SerialFixture f;
    const QString profile = f.dir.filePath(QStringLiteral("meter.profile"));
    QVERIFY(test::writeFile(profile, "ram_size = 128\nram[0x20] = ca fe\nfault = repeat 1\n"
                                     "live ram:0x30:2 = const 1234\n"));
    QVERIFY(f.start(QStringLiteral("transport = serial\ndevice = %1\n").arg(f.linkPath()).toUtf8(),
                    {QStringLiteral("--profile"), profile}));
    QCOMPARE(f.router->ChangePowerMode(1).flags(), 0u);
    QVERIFY(f.router->ReadData(0x20, 2, true).RepeatRequest());
    QCOMPARE(f.router->ReadData(0x20, 2, true).data(), QByteArray::fromHex("cafe"));
    QCOMPARE(f.router->ReadData(0x30, 2, true).data(), QByteArray::fromHex("04d2"));
    QCOMPARE(f.router->ReadData(120, 16, true).errorString(),
             QStringLiteral("Address out of range"));
}

void TestSerialLink::emulatorServesAGivenTty() {
    NullModem cable;
    QVERIFY(!cable.end(0).isEmpty() && !cable.end(1).isEmpty());
    SerialFixture f;
    platform::setDataFolderOverride(f.dir.filePath(QStringLiteral("data")));
    platform::setProgramFolderOverride(f.dir.filePath(QStringLiteral("program")));
    QVERIFY(
        test::writeFile(f.dir.filePath(QStringLiteral("program/pontis.ini")),
                        QStringLiteral("transport = serial\ndevice = %1\nbaud = 9600\nline = 8E1\n")
                            .arg(cable.end(1))
                            .toUtf8()));
    QString error;
    QVERIFY2(
        f.emulator.start({QStringLiteral("--tty"), cable.end(0), QStringLiteral("--baud"),
                          QStringLiteral("9600"), QStringLiteral("--line"), QStringLiteral("8E1")},
                         &error),
        qPrintable(error));
    QCOMPARE(f.emulator.port(), cable.end(0));
    clsConnectionRouter router;
    QCOMPARE(router.ChangePowerMode(1).flags(), 0u);
    QCOMPARE(router.PersistantRead(0, false).data().mid(12), QByteArray::fromHex("00010205"));

    // A serial line shows nothing of a port closed at its far end: the meter
    // just falls silent, until the port is opened again.
    QVERIFY(f.emulator.command(QStringLiteral("unplug")).startsWith(QLatin1String("ok")));
    const PontisReply silent = router.ReadData(44, 4, true);
    QVERIFY(silent.MeterSilent() && !silent.InterfaceLost());
    QVERIFY(f.emulator.command(QStringLiteral("plug")).startsWith(QLatin1String("ok plug")));
    QCOMPARE(router.ReadData(44, 4, true).data(), QByteArray::fromHex("00010205"));
}

// "quit" among the start commands ends the emulator at once, like "quit" on
// its input does later.
void TestSerialLink::quitAtStartQuits() {
    QTemporaryDir dir;
    QProcess emu;
    emu.start(ZENTOR_EMU_PATH, {"--link", dir.filePath("zentor0"), "-c", "stats", "-c", "quit"});
    QVERIFY(emu.waitForFinished(10000));
    QCOMPARE(emu.exitStatus(), QProcess::NormalExit);
    QCOMPARE(emu.exitCode(), 0);
    QVERIFY(emu.readAllStandardOutput().contains("ok quit"));
}

QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_serial_link.moc"

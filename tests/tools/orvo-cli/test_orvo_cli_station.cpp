// orvo-cli at the end of a production line: one call on several links, each a
// zentor-emu on a pseudo-terminal, with its summary, JSON and record.
#include "pontis/emulator_process.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "support/files.h"
#include "tools/cli_run.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

using namespace orvo;
using test::CliRun;

namespace {

// The settings the line writes (0x20 to 0x27), as a set file of the meter's type.
const QByteArray Settings = QByteArray::fromHex("01C2000500A80514");

// Four meters, each with a serial number of its own unless told otherwise.
struct Station {
    std::vector<std::unique_ptr<test::EmulatorProcess>> meters;
    QStringList links;
};

} // namespace

class TestOrvoCliStation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Meters on links <tag>-0.., with serial numbers 000000A0.. (serials
    // names them in order; a blank one keeps the emulator's own).
    bool startStation(Station& s, const QString& tag, const QStringList& serials) {
        // One emulator is started per entry of serials, so the list's length sets the station's
        // size: four entries under tag "up" give the links up-0 to up-3 in the test folder.
        for (qsizetype i = 0; i < serials.size(); ++i) {
            auto emu = std::make_unique<test::EmulatorProcess>();
            const QString link = path(QStringLiteral("%1-%2").arg(tag).arg(i));
            QString error;
            // On failure the emulator being started is not yet in s, so it is freed on return; the
            // ones started before stay in s.meters.
            if (!emu->start({QStringLiteral("--link"), link}, &error)) {
                qWarning() << "zentor-emu did not start:" << error;
                return false;
            }
            // The serial is written as raw bytes at EEPROM offset 8, and orvo-cli then reports "00
            // 00 00 A0" as "000000A0"; a blank entry skips the poke.
            if (!serials[i].isEmpty() &&
                !emu->command("poke eeprom 8 " + serials[i]).startsWith(QLatin1String("ok")))
                return false;
            // Every meter starts with the same eight bytes at 0x20. That lets the upload test tell
            // the backup (these bytes) from the uploaded Settings, and lets eachMeterOnItsOwn see
            // whether 0x26..0x27 still read "03 e8" or now read "05 14".
            if (!emu->command(QStringLiteral("poke eeprom 0x20 00 00 00 00 00 00 03 E8"))
                     .startsWith(QLatin1String("ok")))
                return false;
            // The meter and its link are appended together only after both pokes succeed, so
            // meters[i] and links[i] always name the same emulator.
            s.meters.push_back(std::move(emu));
            s.links << link;
        }
        return true;
    }
    // Each link becomes its own "--link X" pair ahead of the command, so a single orvo-cli call
    // covers the whole station. data names the data folder, which keeps backups and settings apart
    // for each test or data row.
    CliRun run(const Station& s, const QStringList& args, const QString& data = "data") {
        QStringList all;
        for (const QString& link : s.links)
            all << QStringLiteral("--link") << link;
        return test::runCli(path(data), all + args);
    }
    // Builds a 0x30-byte image whose mask is set only over 0x20..0x27, so only those eight bytes
    // are meant for the meter; that is why each record row reports 8 verified bytes. It returns an
    // empty string if writing fails.
    QString settingsFile() {
        SetFileImage image{QByteArray(0x30, '\0'), QByteArray(0x30, '\0')};
        // These four bytes go into the data only; the mask stays zero over them.
        image.data.replace(12, 4, QByteArray::fromHex("00010205"));
        image.data.replace(0x20, 8, Settings);
        image.mask.replace(0x20, 8, QByteArray(8, '\xFF'));
        const QString file = path(QStringLiteral("line.set"));
        return writeSetFile(file, setFileText(image)) ? file : QString();
    }

private Q_SLOTS:
    void uploadToFourMeters();
    void eachMeterOnItsOwn_data();
    void eachMeterOnItsOwn();
    void linkAllFindsEveryDevice();
};

// Each meter configured and verified, its first-contact backup made before,
// one record row per meter.
void TestOrvoCliStation::uploadToFourMeters() {
    Station s;
    // The four serials differ, so each stdout line, backup file and record row can be found by
    // serial.
    QVERIFY(startStation(s, "up", {"00 00 00 A0", "00 00 00 A1", "00 00 00 A2", "00 00 00 A3"}));
    const QString file = settingsFile();
    const QString record = path(QStringLiteral("line.csv"));
    const CliRun r = run(s, {QStringLiteral("upload"), file, QStringLiteral("--record"), record});
    QVERIFY2(r.status == 0, r.err);
    // A run in which every meter succeeds must write nothing to stderr.
    QVERIFY2(r.err.isEmpty(), r.err);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    for (qsizetype i = 0; i < s.links.size(); ++i) {
        // peek answers in lower-case hex; on every meter the bytes at 0x20 must now be the
        // uploaded Settings.
        QCOMPARE(s.meters[i]->command(QStringLiteral("peek eeprom 0x20 8")),
                 QStringLiteral("ok peek 01 c2 00 05 00 a8 05 14"));
        const QString serial = QStringLiteral("000000A%1").arg(i);
        // Each per-meter line starts with "link serial: ", for example "<folder>/up-0 000000A0: ".
        const QString prefix = s.links[i] + ' ' + serial + ": ";
        QVERIFY2(r.out.contains(prefix.toUtf8() + "Setfile \"" + file.toUtf8() + "\" uploaded\n"),
                 r.out);
        // The backup holds what the meter held before.
        const QString backupPath = path("data/ORVO/OldSetFiles/" + serial + QStringLiteral(".set"));
        QVERIFY2(QFileInfo::exists(backupPath), qPrintable(backupPath));
        PontisSetFile backup;
        backup.ReadSetFile(backupPath);
        // The backup must still hold the bytes startStation poked, which shows it was taken before
        // the upload wrote. A missing data section gives an empty array here, and the compare then
        // fails.
        QCOMPARE(backup.section(SetFileParser::DataSection).value_or(QByteArray()).mid(0x20, 8),
                 QByteArray::fromHex("00000000000003E8"));
    }
    // The last stdout line lists each serial with its link, in the order of the --link arguments.
    QCOMPARE(lines.last(), QByteArray("done: 000000A0 (%0), 000000A1 (%1), 000000A2 (%2), "
                                      "000000A3 (%3)")
                               .replace("%0", s.links[0].toUtf8())
                               .replace("%1", s.links[1].toUtf8())
                               .replace("%2", s.links[2].toUtf8())
                               .replace("%3", s.links[3].toUtf8()));
    // The summary counts all four meters, with done, failed and unknown adding up to the meter
    // count.
    QVERIFY2(r.out.contains("\n4 meters: 4 done, 0 failed, 0 unknown\n"), r.out);
    const QList<QByteArray> rows = test::readFile(record).trimmed().split('\n');
    // There is one header line plus one row per meter: 1 + 4 = 5.
    QCOMPARE(rows.size(), 5);
    // Rows end in CR LF, so splitting on '\n' leaves a '\r' on every row except the last, whose
    // ending trimmed() removed.
    QCOMPARE(rows[0], QByteArray("time,station,link,serial,type,command,set_file,set_file_sha256,"
                                 "result,verified_bytes,seconds,reason\r"));
    // toHex gives lower-case hex, so the record's set_file_sha256 column must be lower case to
    // match.
    const QByteArray sha =
        QCryptographicHash::hash(test::readFile(file), QCryptographicHash::Sha256).toHex();
    for (const QByteArray& row : rows.mid(1)) {
        const QList<QByteArray> fields = row.split(',');
        // Twelve fields, as many as the header names.
        QCOMPARE(fields.size(), 12);
        // The time column must parse as ISO 8601 with milliseconds.
        QVERIFY(QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs).isValid());
        // Every meter reports the same type, since all four run the same emulator.
        QCOMPARE(fields[4], QByteArray("258/5"));
        QCOMPARE(fields[5], QByteArray("upload"));
        QCOMPARE(fields[7], sha);
        QCOMPARE(fields[8], QByteArray("done"));
        QCOMPARE(fields[9], QByteArray("8"));
    }
}

// One meter's trouble stays its own: a muted meter fails alone, two links to
// one serial number are both refused, a dry run shows each meter's plan.
void TestOrvoCliStation::eachMeterOnItsOwn_data() {
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("fault"); // for the last meter
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("results"); // per link, as the record has them
    QTest::addColumn<QString>("reason");      // the last row's, how it begins
    QTest::addColumn<QString>("summary");

    // The last meter is muted, so it alone fails to connect; exit status 1 means at least one
    // meter failed.
    QTest::newRow("one muted") << QStringList{"00 00 00 B0", "00 00 00 B1", "00 00 00 B2",
                                              "00 00 00 B3"}
                               << "mute always" << false << 1
                               << QStringList{"done", "done", "done", "failed"}
                               << "Couldn't connect to ORVO interface"
                               << "4 meters: 3 done, 1 failed, 0 unknown";
    // Two links answer with serial 000000C1. Both are refused and only the first link is written;
    // the reason text names the other link.
    QTest::newRow("one serial on two links")
        << QStringList{"00 00 00 C0", "00 00 00 C1", "00 00 00 C1"} << "" << false << 1
        << QStringList{"done", "failed", "failed"} << "The serial number 000000C1 is also on "
        << "3 meters: 1 done, 2 failed, 0 unknown";
    // A dry run ends with status 0, and every row says done although no meter is written.
    QTest::newRow("dry run") << QStringList{"00 00 00 D0", "00 00 00 D1"} << "" << true << 0
                             << QStringList{"done", "done"} << ""
                             << "2 meters: 2 done, 0 failed, 0 unknown";
}

void TestOrvoCliStation::eachMeterOnItsOwn() {
    QFETCH(QStringList, serials);
    QFETCH(QString, fault);
    QFETCH(bool, dryRun);
    QFETCH(int, status);
    QFETCH(QStringList, results);
    QFETCH(QString, reason);
    QFETCH(QString, summary);
    Station s;
    // The data tag with spaces made hyphens, such as "one muted" becoming "one-muted", names the
    // links, the record and the data folder, so the rows share no files inside m_dir.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(startStation(s, tag, serials));
    // The fault goes to the last meter after startStation, so the setup pokes still reached it.
    if (!fault.isEmpty())
        QVERIFY(s.meters.back()->command(fault).startsWith(QLatin1String("ok")));
    // A .jsonl record holds one JSON object per line.
    const QString record = path(tag + QStringLiteral(".jsonl"));
    QStringList args{QStringLiteral("upload"), settingsFile(), QStringLiteral("--record"), record};
    if (dryRun)
        args << QStringLiteral("--dry-run");
    const CliRun text = run(s, args, tag);
    QVERIFY2(text.status == status, text.err);
    QVERIFY2(text.out.contains(summary.toUtf8()), text.out);
    // A meter changed only when its row says done and it was no dry run.
    const QList<QByteArray> rows = test::readFile(record).trimmed().split('\n');
    // There is one row per link whatever its outcome, including refused links.
    QCOMPARE(rows.size(), results.size());
    for (qsizetype i = 0; i < results.size(); ++i) {
        // Rows are matched to links by their link field rather than by position, so the check does
        // not depend on the order the rows were written in.
        const QJsonObject row = QJsonDocument::fromJson(rows[i]).object();
        const qsizetype at = s.links.indexOf(row.value("link").toString());
        QVERIFY2(at >= 0, rows[i]);
        QCOMPARE(row.value("result").toString(), results[at]);
        // Only rows that did not end in done carry a reason; in "one serial on two links" both
        // failed rows share the same prefix.
        if (results[at] != "done")
            QVERIFY2(row.value("reason").toString().startsWith(reason), rows[i]);
        // For example, a dry-run row says done but changes nothing, so the meter must still read
        // "03 e8".
        const bool changed = results[at] == "done" && !dryRun;
        // When a fault is set, the last meter is muted and cannot be peeked, so the check stops
        // before it.
        if (fault.isEmpty() || at + 1 < s.links.size())
            QCOMPARE(s.meters[at]->command("peek eeprom 0x26 2"),
                     changed ? "ok peek 05 14" : "ok peek 03 e8");
        // The plan line is built from "000000D" plus the index, which matches only because the
        // dry-run serials are D0 and D1 in link order.
        if (dryRun)
            QVERIFY2(text.out.contains(s.links[at].toUtf8() + " 000000D" + QByteArray::number(at) +
                                       ": Would write 1 runs: "),
                     text.out);
    }
    // The same as one JSON document, a row per link.
    args.removeAt(args.indexOf(QStringLiteral("--record")) + 1);
    // The record path went first, found by the flag's position; removing the flag first would have
    // shifted that index onto the wrong entry.
    args.removeOne(QStringLiteral("--record"));
    // This is a second run on the same meters and data folder, now without a record and asking for
    // JSON.
    const CliRun json = run(s, args + QStringList{QStringLiteral("--json")}, tag);
    QCOMPARE(json.status, status);
    // Unlike the record, the JSON links come in --link order, so they are compared by index.
    const QJsonArray links = json.json().value("links").toArray();
    QCOMPARE(links.size(), s.links.size());
    for (qsizetype i = 0; i < links.size(); ++i) {
        QCOMPARE(links[i].toObject().value("link").toString(), s.links[i]);
        // A link's status is 0 exactly when its record row said done.
        QCOMPARE(links[i].toObject().value("status").toInt() == 0, results[i] == "done");
    }
    // The document's top-level status equals the process exit status.
    QCOMPARE(json.json().value("status").toInt(), status);
}

// --link all: every link device that sysfs lists (named as pontis.ini's
// "device = auto" finds one), here three, each a link to an emulator.
void TestOrvoCliStation::linkAllFindsEveryDevice() {
    Station s;
    // The dev folder must exist before the emulators create their links inside it.
    QVERIFY(QDir().mkpath(path(QStringLiteral("dev"))));
    // The tag makes the links dev/ttyACM-0 to dev/ttyACM-2, the kind of names the fake sysfs tree
    // points at.
    QVERIFY(startStation(s, "dev/ttyACM", {"00 00 00 E0", "00 00 00 E1", "00 00 00 E2"}));
    const QString bus = path(QStringLiteral("sys/bus/usb/devices/"));
    // Builds a fake sysfs tree with USB devices 1-1 to 1-3, each with vendor and product files and
    // an interface tty folder named after one link, for example 1-1/1-1:1.0/tty/ttyACM-0.
    for (int i = 0; i < 3; ++i) {
        const QString device = bus + QStringLiteral("1-%1").arg(i + 1);
        QVERIFY(test::writeFile(device + "/idVendor", "04b4\n"));
        QVERIFY(test::writeFile(device + "/idProduct", "f232\n"));
        QVERIFY(QDir().mkpath(device + QStringLiteral("/1-%1:1.0/tty/").arg(i + 1) +
                              QFileInfo(s.links[i]).fileName()));
    }
    // This device has other ids and no tty folder, so --link all must leave it out: three links,
    // not four.
    QVERIFY(test::writeFile(bus + "2-1/idVendor", "046d\n")); // another maker's device
    QVERIFY(test::writeFile(bus + "2-1/idProduct", "c52b\n"));
    // The settings of the "all" data folder point sysfs and devdir at the fake trees, so "device =
    // auto" searches them instead of the system's.
    QVERIFY(test::writeFile(path("all/settings/orvo/pontis.ini"),
                            "transport = serial\ndevice = auto\nsysfs = " + path("sys").toUtf8() +
                                "\ndevdir = " + path("dev").toUtf8() + '\n'));
    const CliRun r =
        test::runCli(path(QStringLiteral("all")), {"--link", "all", "identify", "--json"});
    QVERIFY2(r.status == 0, r.err);
    const QJsonArray links = r.json().value("links").toArray();
    // Only the three matching devices are found.
    QCOMPARE(links.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Links come back in the order of their sysfs devices, which here is startStation's order.
        QCOMPARE(links[i].toObject().value("link").toString(), s.links[i]);
        QCOMPARE(test::jsonAt(links[i].toObject(), "output/serialNumber").toString(),
                 QStringLiteral("000000E%1").arg(i));
    }
}

QTEST_GUILESS_MAIN(TestOrvoCliStation)
#include "test_orvo_cli_station.moc"

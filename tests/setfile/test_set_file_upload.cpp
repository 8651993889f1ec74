/*
 * Drives set-file uploads against a simulated meter through test::SetFileFixture. Each test builds
 * an image, writes it as a set file, opens it through the fixture's setFile, then checks the
 * meter's writes, its EEPROM afterwards and the Error raised. The marked bytes go out in runs that
 * never cross a 16-byte page. The type identification in bytes 12 to 15 is compared before any
 * write. FailLaterTransport lets a set number of writes through and then schedules faults, which
 * shows what an interrupted or unanswered upload reports and leaves on the meter.
 */
#include "bad_set_files.h"
#include "platform/error.h"
#include "set_file_fixture.h"
#include "setfile/upload_runs.h"

#include <QTest>

using namespace orvo;
using Runs = QList<QPair<int, int>>;
using Fault = SimulatedMeter::Fault;
using Faults = QList<QPair<Fault, int>>;

Q_DECLARE_METATYPE(Runs)
Q_DECLARE_METATYPE(Faults)

namespace {

// Lets a given number of writes through, then schedules the meter's faults
// (by default a refusal of every write): a failure in the middle of an upload.
class FailLaterTransport : public SimulatorTransport {
public:
    using Faults = QList<QPair<Fault, int>>; // kind, count (-1: until reset)
    FailLaterTransport(std::shared_ptr<SimulatedMeter> meter, int writesBeforeFault,
                       Faults faults = {{Fault::WriteFail, -1}})
        : SimulatorTransport(std::move(meter)), m_left(writesBeforeFault),
          m_faults(std::move(faults)) {}
    PontisReply writeMemory(std::uint16_t address, const QByteArray& data, bool ram) override {
        // The test reaches zero on write number writesBeforeFault+1, so the faults are scheduled
        // before that write reaches the simulator, and that write is the first to meet them. Later
        // calls take the count below zero, so the faults are scheduled only once.
        if (m_left-- == 0)
            for (const auto& [fault, count] : m_faults)
                meter().scheduleFault(fault, count);
        return SimulatorTransport::writeMemory(address, data, ram);
    }

private:
    int m_left;
    Faults m_faults;
};

// A file of the given size over the meter's own EEPROM, with new values in
// the marked ranges (first, last) and the meter's type identification.
SetFileImage imageFor(const test::SetFileFixture& f, int size, const Runs& marked) {
    // The data is the meter's own EEPROM, so unmarked bytes match what the meter already holds and
    // the whole prefix can be compared after an upload.
    SetFileImage image{f.meter->eeprom().left(size), QByteArray(size, '\0')};
    for (const auto& [first, last] : marked)
        for (int a = first; a <= last; ++a) {
            image.mask[a] = '\xFF';
            // Bytes 12 to 15 keep the meter's type so the type check passes. Other marked bytes
            // get the address XOR 0x5A; for example byte 0x20 becomes 0x7A.
            if (a < 12 || a > 15)
                image.data[a] = static_cast<char>(a ^ 0x5A);
        }
    return image;
}

QString writeFile(const test::SetFileFixture& f, const SetFileImage& image,
                  const QStringList& settings = {}) {
    QByteArray text = setFileText(image);
    for (const QString& s : settings)
        text.insert(text.indexOf("$11"), (s + QStringLiteral("\r\n")).toLatin1());
    const QString path = f.path(QStringLiteral("upload.set"));
    test::SetFileFixture::write(path, text);
    return path;
}

// Returns the Error that OpenFile raises. If nothing is raised, it returns a number-0 "no error"
// Error, so any check on number or text fails visibly.
Error uploadError(test::SetFileFixture& f, const QString& path) {
    try {
        f.setFile.OpenFile(path);
    } catch (const Error& e) {
        return e;
    }
    return Error(0, QString(), QStringLiteral("no error"));
}

} // namespace

class TestSetFileUpload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheMarkedBytesInPageRuns_data();
    void writesTheMarkedBytesInPageRuns();
    void runsStayInsideDataAndMask_data();
    void runsStayInsideDataAndMask();
    void typeIsCheckedBeforeAnyWrite_data();
    void typeIsCheckedBeforeAnyWrite();
    void meterTypeUnreadable();
    void fileWithoutDataSection();
    void fileLargerThanTheEeprom();
    void writeFailureNamesWhatWasWritten_data();
    void writeFailureNamesWhatWasWritten();
    void unansweredWritesAreSettledByReadingBack_data();
    void unansweredWritesAreSettledByReadingBack();
    void badFilesWriteNothing_data();
    void badFilesWriteNothing();
};

void TestSetFileUpload::writesTheMarkedBytesInPageRuns_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<Runs>("marked");
    QTest::addColumn<Runs>("runs");
    QTest::newRow("mask all 00") << 2048 << Runs{} << Runs{};
    // Bytes 14 and 15 end the first page and 16 and 17 start the next, so one marked range becomes
    // two writes.
    QTest::newRow("14 to 17: a page starts at 16")
        << 2048 << Runs{{14, 17}} << Runs{{14, 2}, {16, 2}};
    QTest::newRow("20 bytes from 32") << 2048 << Runs{{32, 51}} << Runs{{32, 16}, {48, 4}};
    // The unmarked byte 66 splits 64–65 from 67. The range 100–131 splits at the page starts 112
    // and 128, giving runs of 12, 16 and 4 bytes.
    QTest::newRow("gaps end runs") << 2048 << Runs{{64, 65}, {67, 67}, {100, 131}}
                                   << Runs{{64, 2}, {67, 1}, {100, 12}, {112, 16}, {128, 4}};
    QTest::newRow("last byte of the file") << 40 << Runs{{36, 39}} << Runs{{36, 4}};
    QTest::newRow("last byte of the EEPROM") << 2048 << Runs{{2047, 2047}} << Runs{{2047, 1}};
}

void TestSetFileUpload::writesTheMarkedBytesInPageRuns() {
    QFETCH(int, size);
    QFETCH(Runs, marked);
    QFETCH(Runs, runs);
    test::SetFileFixture f;
    f.loadImage();
    const SetFileImage image = imageFor(f, size, marked);
    QVERIFY(f.setFile.OpenFile(writeFile(f, image)));
    QCOMPARE(f.writes(), runs);
    // Only marked bytes were written, and unmarked ones already held the EEPROM's values, so the
    // first size bytes must equal the image's data.
    QCOMPARE(f.meter->eeprom().left(size), image.data);
}

void TestSetFileUpload::runsStayInsideDataAndMask_data() {
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<int>("maskSize");
    QTest::addColumn<Runs>("runs");
    // A run ends where the shorter of data and mask ends: 20 bytes of mask over 40 of data give 16
    // and 4.
    QTest::newRow("mask shorter") << 40 << 20 << Runs{{0, 16}, {16, 4}};
    QTest::newRow("data shorter") << 18 << 40 << Runs{{0, 16}, {16, 2}};
    // Only 0xFFF0 to 0x1000F is marked, and only the 16 bytes up to 0xFFFF form a run; the 16
    // beyond are left out.
    QTest::newRow("beyond what a meter addresses") << 0x10010 << 0x10010 << Runs{{0xFFF0, 16}};
}

void TestSetFileUpload::runsStayInsideDataAndMask() {
    QFETCH(int, dataSize);
    QFETCH(int, maskSize);
    QFETCH(Runs, runs);
    QByteArray mask(maskSize, '\xFF');
    if (maskSize > 0xFFF0)
        mask.replace(0, 0xFFF0, QByteArray(0xFFF0, '\0'));
    Runs got;
    for (const UploadRun& run : uploadRuns(QByteArray(dataSize, '\x01'), mask))
        got << qMakePair(int(run.address), int(run.bytes.size()));
    QCOMPARE(got, runs);
}

void TestSetFileUpload::typeIsCheckedBeforeAnyWrite_data() {
    QTest::addColumn<QByteArray>("meterType");
    QTest::addColumn<QByteArray>("fileType");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<bool>("accepted");
    // A type is the four bytes at 12 to 15; the rows differ from t in byte 14, in byte 15, or in
    // byte 13 at 80 hex or more.
    const QByteArray t = QByteArray::fromHex("00010205");
    QTest::newRow("same type") << t << t << QStringList() << true;
    QTest::newRow("other type number")
        << t << QByteArray::fromHex("00010305") << QStringList() << false;
    QTest::newRow("other byte 15")
        << t << QByteArray::fromHex("00010206") << QStringList() << false;
    QTest::newRow("middle byte 80 or more")
        << QByteArray::fromHex("00800205") << QByteArray::fromHex("00800205") << QStringList()
        << true;
    QTest::newRow("middle byte differs above 80")
        << QByteArray::fromHex("00800205") << QByteArray::fromHex("00810205") << QStringList()
        << false;
    const QByteArray newType = QByteArray::fromHex("00070905");
    // CHANGETYPE = 1 with an OLDTYPE equal to the meter's first three type bytes accepts a new
    // type, as long as byte 15 is the same.
    QTest::newRow("type change from the meter's type")
        << t << newType << QStringList{"CHANGETYPE = 1", "OLDTYPE = 000102"} << true;
    // OLDTYPE 102 is accepted as 000102, the meter's own.
    QTest::newRow("type change, short OLDTYPE")
        << t << newType << QStringList{"CHANGETYPE = 1", "OLDTYPE = 102"} << true;
    // With a meter of type 00800205, OLDTYPE 8002 is accepted for the change.
    QTest::newRow("type change, OLDTYPE 8000 to FFFF")
        << QByteArray::fromHex("00800205") << newType
        << QStringList{"CHANGETYPE = 1", "OLDTYPE = 8002"} << true;
    QTest::newRow("type change from another type")
        << t << newType << QStringList{"CHANGETYPE = 1", "OLDTYPE = 000103"} << false;
    QTest::newRow("type change, other byte 15")
        << t << QByteArray::fromHex("00070906") << QStringList{"CHANGETYPE = 1", "OLDTYPE = 000102"}
        << false;
    // A non-hex OLDTYPE is not taken as a type change: the file is then accepted only if it
    // carries the meter's own type.
    QTest::newRow("OLDTYPE not hexadecimal: own type expected")
        << t << t << QStringList{"CHANGETYPE = 1", "OLDTYPE = 0001G2"} << true;
    QTest::newRow("OLDTYPE not hexadecimal, other type")
        << t << newType << QStringList{"CHANGETYPE = 1", "OLDTYPE = 0001G2"} << false;
    QTest::newRow("CHANGETYPE not 1")
        << t << newType << QStringList{"CHANGETYPE = 2", "OLDTYPE = 000102"} << false;
    QTest::newRow("OLDTYPE missing") << t << newType << QStringList{"CHANGETYPE = 1"} << false;
}

void TestSetFileUpload::typeIsCheckedBeforeAnyWrite() {
    QFETCH(QByteArray, meterType);
    QFETCH(QByteArray, fileType);
    QFETCH(QStringList, settings);
    QFETCH(bool, accepted);
    test::SetFileFixture f;
    // The meter's type is set before loadImage.
    f.meter->poke(false, 12, meterType);
    f.loadImage();
    // Marking 12–15 and 40–41 gives two runs, so an accepted file shows exactly those two writes.
    SetFileImage image = imageFor(f, 2048, {{12, 15}, {40, 41}});
    image.data.replace(12, 4, fileType);
    const QString path = writeFile(f, image, settings);
    if (accepted) {
        QVERIFY(f.setFile.OpenFile(path));
        QCOMPARE(f.writes(), (Runs{{12, 4}, {40, 2}}));
        QCOMPARE(f.meter->eeprom().mid(12, 4), fileType); // the type changes through the mask
        return;
    }
    const Error e = uploadError(f, path);
    QCOMPARE(e.number(), 100);
    QCOMPARE(e.source(), QStringLiteral("Upload SetFile"));
    QCOMPARE(e.description(), QStringLiteral("The SetFile isn't from this type of meter."));
    // A refused file leaves the write count at zero, since the type is compared before any write.
    QCOMPARE(f.meter->count(SimulatedMeter::Request::Kind::Write), 0);
}

void TestSetFileUpload::meterTypeUnreadable() {
    test::SetFileFixture f;
    f.loadImage();
    const QString path = writeFile(f, imageFor(f, 2048, {{40, 41}}));
    f.router.setMemSize(256, 0);
    const Error e = uploadError(f, path);
    QCOMPARE(e.number(), 100);
    QCOMPARE(e.source(), QStringLiteral("Upload SetFile"));
    QCOMPARE(e.description(), QStringLiteral("Couldn't read Type ID from the meter"));
    // The failed type read ends the upload before anything is written.
    QCOMPARE(f.meter->count(SimulatedMeter::Request::Kind::Write), 0);
}

void TestSetFileUpload::fileWithoutDataSection() {
    test::SetFileFixture f;
    const QString path = f.path(QStringLiteral("bare.set"));
    // There is a header and a setting but no data section. OpenFile returns false without raising,
    // and no request of any kind reaches the meter.
    f.write(path, "---SETFILEX4703---\r\nCHANGETYPE = 1\r\n");
    QVERIFY(!f.setFile.OpenFile(path));
    QCOMPARE(f.meter->requests().size(), 0u);
}

void TestSetFileUpload::fileLargerThanTheEeprom() {
    test::SetFileFixture f;
    f.loadImage();
    SetFileImage image{QByteArray(4096, '\0'), QByteArray(4096, '\0')};
    // Copying the meter's first 16 bytes keeps its type, so the only reason to refuse is byte
    // 3000, past the 2048-byte EEPROM, even though byte 40 lies inside it.
    image.data.replace(0, 16, f.meter->eeprom().left(16));
    image.mask[40] = image.mask[3000] = '\xFF';
    QCOMPARE(uploadError(f, writeFile(f, image)).description(),
             QStringLiteral("The SetFile marks bytes beyond the meter's EEPROM."));
    QCOMPARE(f.meter->count(SimulatedMeter::Request::Kind::Write), 0);
}

void TestSetFileUpload::writeFailureNamesWhatWasWritten_data() {
    QTest::addColumn<int>("writesBeforeFault");
    QTest::addColumn<QString>("written");
    QTest::newRow("first run fails") << 0 << " (nothing was written to the meter)";
    // The marked ranges give the runs 0020/16, 0030/16, 0044/2, 0050/16 and 0060/16; a fault on
    // the second write leaves only 0020–002F written.
    QTest::newRow("second run fails")
        << 1 << " (written to the meter: 0020-002F; nothing from 0030 on)";
    // The four runs written are listed by range, with the adjacent 0020 and 0030 runs merged into
    // 0020-003F.
    QTest::newRow("last run fails") << 4
                                    << " (written to the meter: 0020-003F, 0044-0045, 0050-005F; "
                                       "nothing from 0060 on)";
}

void TestSetFileUpload::writeFailureNamesWhatWasWritten() {
    QFETCH(int, writesBeforeFault);
    QFETCH(QString, written);
    test::SetFileFixture f;
    f.loadImage();
    f.router.link()->setTransport(std::make_unique<FailLaterTransport>(f.meter, writesBeforeFault));
    const QByteArray before = f.meter->eeprom();
    const SetFileImage image = imageFor(f, 2048, {{0x20, 0x3F}, {0x44, 0x45}, {0x50, 0x6F}});
    const Error e = uploadError(f, writeFile(f, image));
    QCOMPARE(e.number(), 100);
    QCOMPARE(e.source(), QStringLiteral("Upload SetFile"));
    QCOMPARE(e.description(),
             QStringLiteral("Communication Error: Write to meter failed") + written);
    // The faulted write is counted too, and none follows it.
    QCOMPARE(f.meter->count(SimulatedMeter::Request::Kind::Write), writesBeforeFault + 1);
    // What was written stays written; nothing after the failure is.
    const Runs all{{0x20, 16}, {0x30, 16}, {0x44, 2}, {0x50, 16}, {0x60, 16}};
    for (int i = 0; i < all.size(); ++i) {
        const auto [address, length] = all[i];
        // Runs before the fault hold the image's values and the others keep the EEPROM's old
        // content.
        const QByteArray& expected = i < writesBeforeFault ? image.data : before;
        QCOMPARE(f.meter->eeprom().mid(address, length), expected.mid(address, length));
        // The image was read back where the meter was written.
        QCOMPARE(f.router.getDataFromMeter(address, qint16(length), false).data(),
                 expected.mid(address, length));
    }
}

// A write whose answer was lost may have been made. Read back, it either
// was (the upload goes on) or was not (the upload stops, saying so); with no
// read-back either, the outcome is unknown, and never "not written".
void TestSetFileUpload::unansweredWritesAreSettledByReadingBack_data() {
    QTest::addColumn<Faults>("faults");   // from the second write on
    QTest::addColumn<QString>("failure"); // empty: uploaded
    QTest::addColumn<bool>("unknown");
    QTest::addColumn<int>("runsHeld"); // in address order
    const QString noAnswer = "Communication Error: Meter did not answer (";
    QTest::newRow("answer lost, write made")
        << Faults{{Fault::ReplyLost, 1}} << QString() << false << 5;
    QTest::newRow("every answer lost") << Faults{{Fault::ReplyLost, -1}} << QString() << false << 5;
    // The second write is not made. Reading it back shows that, so only the first run is held and
    // the text lists written, not written and what follows.
    QTest::newRow("no answer, not made")
        << Faults{{Fault::TimeOut, 1}}
        << noAnswer + "read back: written to the meter: 0020-002F; not written: 0030-003F; "
                      "nothing from 0044 on)"
        << false << 1;
    // The second write is made, then the link goes, so its read-back fails. The report says the
    // outcome is unknown, although two runs are in fact held.
    QTest::newRow("answer lost, then the link")
        << Faults{{Fault::ReplyLost, 1}, {Fault::InterfaceLost, -1}}
        << noAnswer + "written to the meter: 0020-002F; outcome unknown at 0030-003F (no answer, "
                      "and it could not be read back: Link device lost); nothing from 0044 on)"
        << true << 2;
}

void TestSetFileUpload::unansweredWritesAreSettledByReadingBack() {
    QFETCH(Faults, faults);
    QFETCH(QString, failure);
    QFETCH(bool, unknown);
    QFETCH(int, runsHeld);
    test::SetFileFixture f;
    f.loadImage();
    // Faults start from the second write, so the first run always goes through cleanly.
    f.router.link()->setTransport(std::make_unique<FailLaterTransport>(f.meter, 1, faults));
    const QByteArray before = f.meter->eeprom();
    const SetFileImage image = imageFor(f, 2048, {{0x20, 0x3F}, {0x44, 0x45}, {0x50, 0x6F}});
    const QString path = writeFile(f, image);
    const UploadReport report = f.setFile.upload(path);
    QCOMPARE(report.failureText(), failure);
    QCOMPARE(report.outcomeUnknown(), unknown);
    if (failure.isEmpty())
        QCOMPARE(report.uploadMessage(path), "Setfile \"" + path + "\" uploaded");
    else
        QCOMPARE(report.uploadMessage(path), "Couldn't upload setfile: " + failure);
    const Runs all{{0x20, 16}, {0x30, 16}, {0x44, 2}, {0x50, 16}, {0x60, 16}};
    for (int i = 0; i < all.size(); ++i) {
        const auto [address, length] = all[i];
        const QByteArray& expected = i < runsHeld ? image.data : before;
        QCOMPARE(f.meter->eeprom().mid(address, length), expected.mid(address, length));
    }
    // The contract's member raises what the report says.
    if (!failure.isEmpty()) {
        // To rerun the upload through OpenFile, the faults are cleared, a fresh transport is set
        // and bytes 0x20 to 0x6F are restored. The same writes are then needed again, and the
        // raised Error must carry the report's failure text.
        f.meter->resetFaults();
        f.router.link()->setTransport(std::make_unique<FailLaterTransport>(f.meter, 1, faults));
        f.meter->poke(false, 0x20, before.mid(0x20, 0x50));
        QCOMPARE(uploadError(f, path).description(), failure);
    }
}

void TestSetFileUpload::badFilesWriteNothing_data() {
    test::addBadSetFileRows();
}

void TestSetFileUpload::badFilesWriteNothing() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    test::SetFileFixture f;
    f.loadImage();
    const QString path = f.path(QStringLiteral("bad.set"));
    f.write(path, text);
    const Error e = uploadError(f, path);
    QVERIFY2(e.description().startsWith(path +
                                        QStringLiteral(": Invalid set file, line %1: ").arg(line)),
             qPrintable(e.description()));
    // A malformed file is refused while it is read, before any request, even the type read, is
    // sent.
    QCOMPARE(f.meter->requests().size(), 0u);
}

QTEST_GUILESS_MAIN(TestSetFileUpload)
#include "test_set_file_upload.moc"

/*
 * Tests clsSetFile::upload and uploadPlan against the simulated meter, with the UploadReport that
 * describes their outcome. fileWith builds a file from the meter's own EEPROM with only the given
 * bytes marked, so each test controls exactly what may be written. The upload writes the marked
 * bytes, then reads the written pages back and compares them, and the report records the bytes
 * written, the runs and any kept serial number. Tests cover bytes the meter clamps, a read-back
 * that fails, identity bytes at 8 to 11 from another meter, files with nothing to write, and a dry
 * run that changes nothing.
 */
#include "platform/error.h"
#include "set_file_fixture.h"

#include <QTest>

using namespace orvo;
using Fault = SimulatedMeter::Fault;
using Kind = SimulatedMeter::Request::Kind;

namespace {

// The meter stops answering reads once the first write reached it: the
// upload goes through, the read-back does not.
class DeafAfterWriteTransport : public SimulatorTransport {
public:
    using SimulatorTransport::SimulatorTransport;
    // The write goes through before the fault is scheduled, so the upload itself succeeds and only
    // the read after it fails.
    PontisReply writeMemory(std::uint16_t address, const QByteArray& data, bool ram) override {
        PontisReply reply = SimulatorTransport::writeMemory(address, data, ram);
        meter().scheduleFault(Fault::TimeOut, -1);
        return reply;
    }
};

// The meter's own EEPROM with the given bytes marked and set.
QString fileWith(test::SetFileFixture& f, const QList<QPair<int, QByteArray>>& bytes,
                 const QString& name = QStringLiteral("upload.set")) {
    // The data starts as a copy of the meter's EEPROM with an all-00 mask, so unmarked bytes
    // already equal the meter.
    SetFileImage image{f.meter->eeprom(), QByteArray(f.meter->eeprom().size(), '\0')};
    for (const auto& [address, values] : bytes) {
        // replace with a length equal to the new bytes overwrites in place, so marked bytes keep
        // their addresses.
        image.data.replace(address, values.size(), values);
        image.mask.replace(address, values.size(), QByteArray(values.size(), '\xFF'));
    }
    const QString path = f.path(name);
    test::SetFileFixture::write(path, setFileText(image));
    return path;
}

QByteArray imageBytes(test::SetFileFixture& f, qint32 address, qint16 length) {
    return f.router.getDataFromMeter(address, length, false).data();
}

} // namespace

class TestSetFileReadBack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writtenPagesAreReadBackAndCompared_data();
    void writtenPagesAreReadBackAndCompared();
    void aFailedReadBackIsNoSuccess();
    void anotherMetersSerialNumberIsKept_data();
    void anotherMetersSerialNumberIsKept();
    void nothingToWriteIsSaid();
    void aPlanWritesNothing();
};

void TestSetFileReadBack::writtenPagesAreReadBackAndCompared_data() {
    QTest::addColumn<QList<int>>("clamped"); // addresses the meter keeps at 03 or below
    QTest::addColumn<QString>("message");
    // %1 is filled in with the file path before the comparison.
    QTest::newRow("all accepted") << QList<int>{} << "Setfile \"%1\" uploaded";
    QTest::newRow("one byte clamped")
        << QList<int>{0x32} << "Couldn't verify setfile: address 0x0032 holds 03 instead of 05";
    QTest::newRow("three bytes clamped, the first named")
        << QList<int>{0x45, 0x31, 0x33}
        << "Couldn't verify setfile: address 0x0031 holds 03 instead of 05 (3 bytes differ)";
}

void TestSetFileReadBack::writtenPagesAreReadBackAndCompared() {
    QFETCH(QList<int>, clamped);
    QFETCH(QString, message);
    test::SetFileFixture f;
    f.loadImage();
    for (const int address : clamped)
        f.meter->limitByte(false, address, 0x03);
    const QString path =
        fileWith(f, {{0x30, QByteArray(4, '\x05')}, {0x45, QByteArray(1, '\x05')}});
    const UploadReport report = f.setFile.upload(path);
    QCOMPARE(report.uploadMessage(path), message.contains("%1") ? message.arg(path) : message);
    // The report counts the 4 + 1 bytes sent, clamped ones included.
    QCOMPARE(report.bytesWritten, 5);
    // Both written pages were read again, once each, after the writes (the
    // two of them in one request: "+32" bytes); the image holds what the
    // meter holds, refused bytes included.
    QStringList order;
    // Encodes each request as W or R, its hex address, and +length only for requests longer than
    // 16 bytes.
    for (const SimulatedMeter::Request& r : f.meter->requests())
        order << QStringLiteral("%1%2%3")
                     .arg(r.kind == Kind::Write ? 'W' : 'R')
                     .arg(r.address, 0, 16)
                     .arg(r.length > 16 ? QStringLiteral("+%1").arg(r.length) : QString());
    // Two writes, 4 bytes at 0x30 and 1 byte at 0x45, then one 32-byte read from 0x30 that covers
    // both 16-byte pages, 0x30 and 0x40.
    QCOMPARE(order, (QStringList{"W30", "W45", "R30+32"}));
    QCOMPARE(imageBytes(f, 0x30, 32), f.meter->eeprom().mid(0x30, 32));
}

void TestSetFileReadBack::aFailedReadBackIsNoSuccess() {
    test::SetFileFixture f;
    f.loadImage();
    // The transport is swapped after loadImage so that the image loads normally.
    f.router.link()->setTransport(std::make_unique<DeafAfterWriteTransport>(f.meter));
    const QString path = fileWith(f, {{0x30, QByteArray(2, '\x05')}});
    const UploadReport report = f.setFile.upload(path);
    QVERIFY(!report.verified());
    QVERIFY2(report.uploadMessage(path).startsWith(
                 "Couldn't verify setfile: the written bytes could not be read back: "),
             qPrintable(report.uploadMessage(path)));
    // restoreMessage reports the same failed read-back, worded for a restore.
    QVERIFY(report.restoreMessage(path).startsWith("Couldn't verify setfile: "));
}

void TestSetFileReadBack::anotherMetersSerialNumberIsKept_data() {
    QTest::addColumn<int>("first"); // the identity bytes the file marks
    QTest::addColumn<QByteArray>("fileIdentity");
    QTest::addColumn<bool>("kept");
    const QByteArray own = QByteArray::fromHex("0012D687");
    const QByteArray other = QByteArray::fromHex("00AABBCC");
    // Starting at 8 marks all four identity bytes, while starting at 10 marks only the last two,
    // 10 and 11.
    QTest::newRow("the meter's own backup") << 8 << own << false;
    QTest::newRow("another meter's backup") << 8 << other << true;
    QTest::newRow("another number, two bytes marked") << 10 << other << true;
    QTest::newRow("the same two bytes marked") << 10 << own << false;
}

void TestSetFileReadBack::anotherMetersSerialNumberIsKept() {
    QFETCH(int, first);
    QFETCH(QByteArray, fileIdentity);
    QFETCH(bool, kept);
    test::SetFileFixture f;
    f.meter->poke(false, 8, QByteArray::fromHex("0012D687"));
    f.loadImage();
    // The marked identity bytes are the tail of fileIdentity from first: two bytes when first is
    // 10, four when it is 8.
    const QByteArray marked = fileIdentity.mid(first - 8);
    const QString path = fileWith(f, {{first, marked}, {0x26, QByteArray::fromHex("05DC")}});
    const UploadReport report = f.setFile.upload(path);
    // The setting at 0x26 is written in every row, whether or not the identity is kept.
    QCOMPARE(f.meter->eeprom().mid(0x26, 2), QByteArray::fromHex("05DC"));
    QCOMPARE(f.meter->eeprom().mid(8, 4), kept ? QByteArray::fromHex("0012D687") : fileIdentity);
    // Even with two bytes marked, keptIdentity holds all four bytes of the meter's serial number.
    QCOMPARE(report.keptIdentity, kept ? QByteArray::fromHex("0012D687") : QByteArray());
    const QString uploaded = QStringLiteral("Setfile \"%1\" uploaded").arg(path);
    QCOMPARE(report.uploadMessage(path),
             kept ? uploaded + "; the meter's serial number 0012D687 was kept" : uploaded);
    // An upload that keeps the serial number still verifies, so the comparison checks what was
    // actually written.
    QVERIFY(report.verified());
}

void TestSetFileReadBack::nothingToWriteIsSaid() {
    test::SetFileFixture f;
    f.loadImage();
    // empty marks no bytes; bare has a header and one setting but no sections.
    const QString empty = fileWith(f, {});
    const QString bare = f.path(QStringLiteral("bare.set"));
    f.write(bare, "---SETFILEX4703---\r\nCHANGETYPE = 1\r\n");
    for (const QString& path : {empty, bare}) {
        const UploadReport report = f.setFile.upload(path);
        QCOMPARE(report.uploadMessage(path),
                 QStringLiteral("Setfile \"%1\" holds nothing to write").arg(path));
        QCOMPARE(report.restoreMessage(path),
                 QStringLiteral("Couldn't restore setfile: the backup set file %1 holds nothing "
                                "to write")
                     .arg(path));
    }
    // Neither file led to any request, since loadImage cleared the earlier ones.
    QCOMPARE(f.meter->requests().size(), 0u);
}

// The dry run's plan: the runs and the kept serial number of the upload, with
// nothing written.
void TestSetFileReadBack::aPlanWritesNothing() {
    test::SetFileFixture f;
    f.meter->poke(false, 8, QByteArray::fromHex("0012D687"));
    f.loadImage();
    const QString path =
        fileWith(f, {{8, QByteArray::fromHex("00AABBCC")}, {0x26, QByteArray::fromHex("05DC")}});
    const QByteArray before = f.meter->eeprom();
    const UploadReport plan = f.setFile.uploadPlan(path);
    QCOMPARE(f.meter->eeprom(), before);
    QCOMPARE(plan.bytesWritten, 0);
    QCOMPARE(plan.keptIdentity, QByteArray::fromHex("0012D687"));
    // The kept serial number drops out of the plan, leaving one run of two bytes at 0x26.
    QCOMPARE(plan.runs.size(), std::size_t(1));
    QCOMPARE(plan.runs[0].address, 0x26);
    QCOMPARE(plan.runs[0].bytes, QByteArray::fromHex("05DC"));
    const UploadReport done = f.setFile.upload(path);
    // The real upload makes as many runs as the plan and writes the two bytes.
    QCOMPARE(done.runs.size(), plan.runs.size());
    QCOMPARE(done.bytesWritten, 2);
    QCOMPARE(f.meter->eeprom().mid(0x26, 2), QByteArray::fromHex("05DC"));
}

QTEST_GUILESS_MAIN(TestSetFileReadBack)
#include "test_set_file_read_back.moc"

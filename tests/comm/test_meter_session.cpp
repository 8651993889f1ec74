// What the meter session decides on its own, without a window or a link:
// the words of a failed request and the pages a backup must read.
#include "comm/meter_session.h"
#include "meter_description/definition_fixture.h"
#include "meter_description/meter.h"

#include <QtTest>

namespace orvo {

// Both checks run on MeterSession alone, with no link and no window: one on the text given for a
// failed reply, and one on the list of pages a backup reads.
class TestMeterSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failureText_data();
    void failureText();
    void backupPages_data();
    void backupPages();
};

// Each row pairs a set of reply flags with the text the test expects. Down alone is enough for the
// interface message. Silent wins over Down. Other failures get "Error: " followed by the reply's
// own message.
void TestMeterSession::failureText_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QString>("text");
    using R = PontisReply;
    QTest::newRow("interface lost")
        << unsigned(R::Failed | R::Lost | R::Down) << "Lost connection to ORVO interface";
    QTest::newRow("link down") << unsigned(R::Failed | R::Down)
                               << "Lost connection to ORVO interface";
    QTest::newRow("meter silent") << unsigned(R::Failed | R::TimeOut | R::Silent)
                                  << "Lost connection to meter";
    // A silent meter outranks a link that went down with it.
    QTest::newRow("meter silent, link down")
        << unsigned(R::Failed | R::Silent | R::Down) << "Lost connection to meter";
    QTest::newRow("any other failure") << unsigned(R::Failed | R::Range) << "Error: out of range";
}

void TestMeterSession::failureText() {
    QFETCH(unsigned, flags);
    QFETCH(QString, text);
    // The same message, "out of range", is passed for every row, but only the last row's expected
    // text contains it, because the other flag sets are expected to replace it with a fixed
    // sentence.
    QCOMPARE(MeterSession::failureText(PontisReply::failure(flags, "out of range")), text);
}

// Each row lists block addresses in the meter type's &H hex form and the pages expected back.
// These are 16-byte pages in ascending order, each page listed once. For example, &H0028 is byte
// 40, so a block there starts in page 2 (bytes 32 to 47) and runs into page 3.
void TestMeterSession::backupPages_data() {
    QTest::addColumn<QByteArray>("rows"); // the SaveToBackupSetFile addresses
    QTest::addColumn<QList<qint32>>("pages");
    QTest::newRow("blocks on pages")
        << QByteArray("&H0000\n&H0010\n&H0020\n") << QList<qint32>{0, 1, 2};
    QTest::newRow("a block across a page boundary")
        << QByteArray("&H0028\n") << QList<qint32>{2, 3};
    QTest::newRow("blocks sharing a page, each page once")
        << QByteArray("&H0000\n&H0008\n") << QList<qint32>{0, 1};
    // &HFFF8 is byte 65528, which is in page 4095, the last page of a 16-bit address space. The
    // block's tail past that point adds no page.
    QTest::newRow("a block past the address space: its last page")
        << QByteArray("&HFFF8\n") << QList<qint32>{4095};
}

void TestMeterSession::backupPages() {
    QFETCH(QByteArray, rows);
    QFETCH(QList<qint32>, pages);
    // The meter type declares only 2048 bytes of EEPROM (128 pages), yet page 4095 is expected
    // back, so the expected pages are not clipped to the EEPROM size.
    clsMeter meter;
    meter.setDefinitionFile(test::parseText("$PowerMode = 1\n[DefTable Disable]\nName\n"));
    meter.setMeterType(test::parseText("$RAMSize = 256\n$EEPROMSize = 2048\n"
                                       "[DefTable SaveToBackupSetFile]\nAddress\n" +
                                       rows));
    // It is given an empty string and no link, so only the decisions that need no meter connection
    // are exercised.
    MeterSession session(QString(), nullptr);
    session.setMeter(&meter);
    // The meter type above includes a SaveToBackupSetFile table, and with it the session is
    // expected to keep a backup.
    QVERIFY(session.keepsBackup());
    QCOMPARE(session.backupPages(), pages);
}

} // namespace orvo

QTEST_GUILESS_MAIN(orvo::TestMeterSession)
#include "test_meter_session.moc"

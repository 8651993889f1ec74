/*
 * Tests clsSetFile::CreateBackup, which writes chosen 16-byte blocks of the router's EEPROM image
 * into a sealed set file of a given size. Each test fills the image from the simulated meter with
 * loadImage, then reads the result back with PontisSetFile or inspects the folder and the log.
 * Blocks that fall outside the image are logged one by one and left out of the file. Any failure
 * that stops the backup is logged once, leaves no file behind and adds nothing to the user's
 * messages.
 */
#include "set_file_fixture.h"
#include "set_file_lines.h"

#include <QTest>

using namespace orvo;

class TestSetFileBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backsUpTheListedBlocks();
    void blocksOutsideTheImageAreLeftOut();
    void aBackupThatCannotBeMadeIsLoggedAndLeavesNoFile_data();
    void aBackupThatCannotBeMadeIsLoggedAndLeavesNoFile();
};

void TestSetFileBackup::backsUpTheListedBlocks() {
    test::SetFileFixture f;
    for (int i = 0; i < 2048; ++i)
        f.meter->eeprom()[i] = static_cast<char>(i * 7 + 1);
    f.loadImage();
    const QString path = f.path(QStringLiteral("0012D687.set"));
    // The block list holds start addresses of 16 bytes each, and 2048 is the size of the file's
    // sections.
    f.setFile.CreateBackup(path, {0, 32}, 2048);
    QCOMPARE(f.messages.texts(), QStringList());
    QCOMPARE(f.files(), QStringList{QStringLiteral("0012D687.set")});
    PontisSetFile file;
    file.ReadSetFile(path);
    const QByteArray data = file.GetSection(11).toByteArray(),
                     mask = file.GetSection(12).toByteArray();
    // Outside the two blocks both data and mask stay 00; each block carries its 16 meter bytes and
    // a mask of FF.
    QByteArray expectedData(2048, '\0'), expectedMask(2048, '\0');
    for (int a : {0, 32}) {
        expectedData.replace(a, 16, f.meter->eeprom().mid(a, 16));
        expectedMask.replace(a, 16, QByteArray(16, '\xFF'));
    }
    QCOMPARE(data, expectedData);
    QCOMPARE(mask, expectedMask);
    // The data section says FF is the default although its other bytes are 00.
    QCOMPARE(test::setFileLines(f.read(path))[6], QStringLiteral("DEFAULT = FF"));
    QCOMPARE(f.logMessages(), QStringList());
}

void TestSetFileBackup::blocksOutsideTheImageAreLeftOut() {
    test::SetFileFixture f;
    f.loadImage();
    const QString path = f.path(QStringLiteral("b.set"));
    // Size beyond the EEPROM: what the router cannot give stays out.
    f.setFile.CreateBackup(path, {2040, -16, 0, 2048, 2032}, 4096);
    PontisSetFile file;
    file.ReadSetFile(path);
    const QByteArray mask = file.GetSection(12).toByteArray();
    // The sections still span the full 4096 bytes asked for, even where the image has nothing to
    // give.
    QCOMPARE(mask.size(), 4096);
    QCOMPARE(mask.count('\xFF'), 32);
    QCOMPARE(mask.mid(0, 16), QByteArray(16, '\xFF'));
    QCOMPARE(mask.mid(2032, 16), QByteArray(16, '\xFF'));
    const QStringList log = f.logMessages();
    QCOMPARE(log.size(), 3);
    // The log gives block addresses in hex: 7F8 is 2040, -10 is -16 and 800 is 2048.
    for (const QString& block :
         {QStringLiteral("7F8"), QStringLiteral("-10"), QStringLiteral("800")})
        QVERIFY2(log.filter(QStringLiteral("the block at %1 lies outside").arg(block)).size() == 1,
                 qPrintable(log.join(QLatin1Char('\n'))));
}

void TestSetFileBackup::aBackupThatCannotBeMadeIsLoggedAndLeavesNoFile_data() {
    QTest::addColumn<int>("eepromSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("why");
    QTest::newRow("no EEPROM") << 0 << 2048 << "b.set" << false << "no EEPROM";
    QTest::newRow("test byte unreadable") << 8 << 2048 << "b.set" << false << "could not be read";
    QTest::newRow("no size") << 2048 << 0 << "b.set" << false << "size 0";
    // The size appears in decimal in the log, as 2147483647.
    QTest::newRow("absurd size") << 2048 << 0x7FFFFFFF << "b.set" << false << "size 2147483647";
    // The folder none does not exist, so the file cannot be created.
    QTest::newRow("folder missing") << 2048 << 2048 << "none/b.set" << false << "Couldn't create";
    // A backup cut short would stand forever as the meter's original.
    QTest::newRow("disk full") << 2048 << 2048 << "b.set" << true << "Couldn't write";
}

void TestSetFileBackup::aBackupThatCannotBeMadeIsLoggedAndLeavesNoFile() {
    QFETCH(int, eepromSize);
    QFETCH(int, size);
    QFETCH(QString, name);
    QFETCH(bool, diskFull);
    QFETCH(QString, why);
    test::SetFileFixture f;
    f.loadImage();
    // Changing the reported size after loadImage leaves the loaded image as it was while the
    // router reports the new EEPROM size.
    f.router.setMemSize(256, eepromSize);
    const QString path = f.path(name);
    {
        // The DiskFull lives only inside this block, so it ends before the folder is checked.
        std::optional<test::DiskFull> full;
        if (diskFull)
            full.emplace(4096);
        f.setFile.CreateBackup(path, {0, 32}, size);
    }
    QCOMPARE(f.messages.texts(), QStringList());
    // No file at all remains: neither a partial backup nor a temporary file.
    QCOMPARE(f.files(), QStringList());
    const QStringList log = f.logMessages();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].startsWith(QStringLiteral("Backup set file %1 not made: ").arg(path)),
             qPrintable(log[0]));
    QVERIFY2(log[0].contains(why), qPrintable(log[0]));
}

QTEST_GUILESS_MAIN(TestSetFileBackup)
#include "test_set_file_backup.moc"

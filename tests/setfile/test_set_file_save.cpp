/*
 * Tests how clsSetFile collects memory-map variables through AddVarible and saves them with
 * SaveToFile. Saving takes their bytes and the type identification at 12 to 15 from the router's
 * image, never from the meter, and writes a sealed set file with a data section and a mask
 * section. Duplicate addresses and RAM variables are dropped. When nothing is marked, bytes cannot
 * be read or the file cannot be written, the user gets a message, and a failed write leaves the
 * folder as it was. A saved file's permissions follow the umask, or those of the file it replaces.
 */
#include "platform/error.h"
#include "platform/late_binding.h"
#include "set_file_fixture.h"
#include "set_file_lines.h"

#include <QTest>
#include <sys/stat.h>

using namespace orvo;
using test::FakeMemMapVar;

class TestSetFileSave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepsEepromVariablesOnce();
    void savesTheVariablesAndTheTypeIdentification();
    void savesOnlyTheTypeIdentificationWithoutVariables();
    void unreadableBytesAreNotSaved_data();
    void unreadableBytesAreNotSaved();
    void failedWritesLeaveTheFolderAsItWas_data();
    void failedWritesLeaveTheFolderAsItWas();
    void permissionsAsForAnyNewFile_data();
    void permissionsAsForAnyNewFile();
};

void TestSetFileSave::keepsEepromVariablesOnce() {
    clsSetFile setFile;
    // first and sameAddress share address 20, inRam lies in RAM, and first is passed twice.
    FakeMemMapVar first(20, 2), sameAddress(20, 4), other(40, 1), inRam(60, 2, true);
    // Plug-ins hand variables over by name.
    for (QObject* v : {&first, &sameAddress, &inRam, &other, &first})
        platform::invoke(&setFile, QStringLiteral("AddVarible"), {platform::fromObject(v)});
    // A null pointer is ignored rather than refused.
    setFile.AddVarible(nullptr);
    // Of the five calls, two entries remain: the first one at 20, which keeps size 2 over the
    // later size 4, and the one at 40.
    QCOMPARE(setFile.savedVariables().size(), 2u);
    QCOMPARE(setFile.savedVariables()[0].address, 20);
    QCOMPARE(setFile.savedVariables()[0].size, 2);
    QCOMPARE(setFile.savedVariables()[1].address, 40);
    // Something that is no memory-map variable is refused.
    QObject plain;
    // An object without the memory-map properties throws.
    QVERIFY_THROWS_EXCEPTION(Error, setFile.AddVarible(&plain));
}

void TestSetFileSave::savesTheVariablesAndTheTypeIdentification() {
    test::SetFileFixture f;
    f.meter->poke(false, 20, QByteArray::fromHex("ABCD"));
    // 2046 and 2047 are the last two bytes of the 2048-byte EEPROM, so atEnd ends exactly at its
    // end.
    f.meter->poke(false, 2046, QByteArray::fromHex("1234"));
    f.loadImage();
    FakeMemMapVar at20(20, 2), atEnd(2046, 2);
    f.setFile.AddVarible(&at20);
    f.setFile.AddVarible(&atEnd);
    const QString path = f.path(QStringLiteral("saved.set"));
    f.setFile.SaveToFile(path);
    QCOMPARE(f.messages.texts(), QStringList());
    QCOMPARE(f.files(), QStringList{QStringLiteral("saved.set")}); // no .bak, no temporary file
    const QStringList lines = test::setFileLines(f.read(path));
    // Two sections of 128 rows each, plus the other lines of the file, make 272 lines.
    QCOMPARE(lines.size(), 273); // 272 and the integrity line
    // Unmarked data bytes are written as FF, while the type identification 00 01 02 05 at 12 to 15
    // is saved with its values.
    QCOMPARE(lines[8], QStringLiteral("0000: FF FF FF FF FF FF FF FF FF FF FF FF 00 01 02 05 "));
    // The variable at 20 fills bytes 0x14 and 0x15 of the row at 0010.
    QCOMPARE(lines[9], QStringLiteral("0010: FF FF FF FF AB CD FF FF FF FF FF FF FF FF FF FF "));
    // The mask leaves the type identification unmarked, even though the data section carries it.
    QCOMPARE(lines[143], QStringLiteral("0000: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "));
    QCOMPARE(lines[144], QStringLiteral("0010: 00 00 00 00 FF FF 00 00 00 00 00 00 00 00 00 00 "));
    QCOMPARE(lines[270], QStringLiteral("07F0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF "));
    QVERIFY(lines[135].endsWith(QStringLiteral("12 34 ")));
    // Saving reads the image again and leaves the meter alone.
    QCOMPARE(f.meter->requests().size(), 0u);
    PontisSetFile file;
    file.ReadSetFile(path);
    QVERIFY(file.sealed());
}

void TestSetFileSave::savesOnlyTheTypeIdentificationWithoutVariables() {
    test::SetFileFixture f;
    f.loadImage();
    const QString path = f.path(QStringLiteral("empty.set"));
    // The main window wires a new set file by name.
    clsSetFile setFile;
    // ConnectionRouter is reached by name with the router wrapped as an object, and
    // connectionRouter returns that router.
    platform::invoke(&setFile, QStringLiteral("ConnectionRouter"),
                     {platform::fromObject(&f.router)});
    QCOMPARE(setFile.connectionRouter(), &f.router);
    setFile.SaveToFile(path);
    // The file is valid, but the user hears that it carries no settings.
    QCOMPARE(f.messages.texts(),
             QStringList{QStringLiteral(
                 "The set file holds no settings: no value on the tabs is marked for saving")});
    PontisSetFile file;
    file.ReadSetFile(path);
    // The data still carries the type identification while the whole mask stays 00.
    QCOMPARE(file.GetSection(11).toByteArray().mid(12, 4), QByteArray::fromHex("00010205"));
    QCOMPARE(file.GetSection(12).toByteArray(), QByteArray(2048, '\0'));
}

void TestSetFileSave::unreadableBytesAreNotSaved_data() {
    QTest::addColumn<int>("eepromSize");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("size");
    // The type identification cannot be read: the user still hears of it.
    QTest::newRow("no EEPROM") << 0 << 20 << 2;
    // 8 bytes leave out bytes 12 to 15 of the type identification.
    QTest::newRow("EEPROM smaller than the type identification") << 8 << 2 << 2;
    // A 2-byte variable at 2047 would need byte 2048, past the end.
    QTest::newRow("variable past the EEPROM") << 2048 << 2047 << 2;
    QTest::newRow("variable at a negative address") << 2048 << -4 << 2;
}

void TestSetFileSave::unreadableBytesAreNotSaved() {
    QFETCH(int, eepromSize);
    QFETCH(int, address);
    QFETCH(int, size);
    test::SetFileFixture f;
    // Without loadImage, only the reported size is set; the EEPROM image is never loaded.
    f.router.setMemSize(256, eepromSize);
    FakeMemMapVar variable(address, quint8(size));
    f.setFile.AddVarible(&variable);
    f.setFile.SaveToFile(f.path(QStringLiteral("x.set")));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Couldn't save SetFile")});
    // Nothing is written: no file, partial or temporary, is left in the folder.
    QCOMPARE(f.files(), QStringList());
}

void TestSetFileSave::failedWritesLeaveTheFolderAsItWas_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QStringList>("before");
    QTest::newRow("folder missing") << "missing/x.set" << false << QStringList();
    // A folder of that name is created at the path so that the file cannot take its place.
    QTest::newRow("a folder in the way") << "x.set" << false << QStringList();
    QTest::newRow("disk full, earlier file kept") << "x.set" << true << QStringList{"x.set"};
}

void TestSetFileSave::failedWritesLeaveTheFolderAsItWas() {
    QFETCH(QString, name);
    QFETCH(bool, diskFull);
    QFETCH(QStringList, before);
    test::SetFileFixture f;
    f.loadImage();
    const QString path = f.path(name);
    if (before.isEmpty() && !diskFull && !name.contains(QLatin1Char('/')))
        QVERIFY(QDir(f.dir.path()).mkdir(name));
    if (!before.isEmpty())
        f.write(path, "the earlier file");
    {
        std::optional<test::DiskFull> full;
        if (diskFull)
            full.emplace(4096);
        f.setFile.SaveToFile(path);
    }
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Couldn't create SetFile")});
    // After a full disk the earlier file is still there, with its bytes unchanged.
    QCOMPARE(f.files(), before);
    if (!before.isEmpty())
        QCOMPARE(f.read(path), QByteArray("the earlier file"));
}

// A new set file gets what the user's umask gives every new file; one that
// replaces another keeps the permissions that one had.
void TestSetFileSave::permissionsAsForAnyNewFile_data() {
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("earlier"); // the replaced file's mode; 0: none
    QTest::addColumn<int>("mode");
    // A new file gets 0666 less the umask: 0666 with 022 removed is 0644.
    QTest::newRow("umask 022") << 022 << 0 << 0644;
    QTest::newRow("umask 077") << 077 << 0 << 0600;
    QTest::newRow("umask 002") << 002 << 0 << 0664;
    // The replaced file's 0640 wins over the 0644 that the umask would give.
    QTest::newRow("replacing a 0640 file") << 022 << 0640 << 0640;
}

void TestSetFileSave::permissionsAsForAnyNewFile() {
    QFETCH(int, umask);
    QFETCH(int, earlier);
    QFETCH(int, mode);
    test::SetFileFixture f;
    f.loadImage();
    const QString path = f.path(QStringLiteral("mode.set"));
    if (earlier != 0) {
        f.write(path, "the earlier file");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(earlier)) == 0);
    }
    // The umask is process-wide, so it is set just around the save and then restored.
    const mode_t before = ::umask(mode_t(umask));
    f.setFile.SaveToFile(path);
    ::umask(before);
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    // Only the permission bits are compared; the type bits of st_mode are masked off.
    QCOMPARE(int(st.st_mode & 0777), mode);
    // Replacing leaves neither a .bak nor a temporary file beside it.
    QCOMPARE(f.files(), QStringList{QStringLiteral("mode.set")});
}

QTEST_GUILESS_MAIN(TestSetFileSave)
#include "test_set_file_save.moc"

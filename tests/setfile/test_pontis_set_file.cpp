/*
 * Tests PontisSetFile, the reader of set files, on files written by setFileText and writeSetFile,
 * on files sealed by ConvertSetFile, and on text written by hand or malformed. ReadSetFile takes a
 * path, and its errors name that file; readText takes bytes already in memory. Section 11 holds
 * the data bytes and section 12 the mask, as the round-trip test shows by comparing them with a
 * SetFileImage's data and mask. A sealed file ends in a SHA256 integrity line. Editing a sealed
 * file makes it unreadable, but removing that line turns it back into an unsealed file that is
 * read as it stands.
 */
#include "bad_set_files.h"
#include "platform/error.h"
#include "pontis/set_file/pontis_set_file.h"
#include "set_file_lines.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

namespace {

// In mask mode each byte is FF or 00 with even odds, the only values a mask row holds; otherwise
// any of the 256 byte values can appear. A size of 0 gives an empty array.
QByteArray randomBytes(QRandomGenerator& random, qsizetype size, bool maskBytes) {
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(maskBytes ? (random.bounded(2) ? 0xFF : 0x00) : random.bounded(256));
    return bytes;
}

} // namespace

class TestPontisSetFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writtenFilesReadBackTheSame();
    void convertSealsAndKeepsThePreviousText();
    void changesAfterSealingAreRefused();
    void acceptsFilesWrittenElsewhere_data();
    void acceptsFilesWrittenElsewhere();
    void rejectsWhatIsNoSetFile_data();
    void rejectsWhatIsNoSetFile();
    void rejectsFoldersAndMissingFiles();
    void settingsAreReadByName();
};

void TestPontisSetFile::writtenFilesReadBackTheSame() {
    QTemporaryDir dir;
    // A fixed seed gives every run the same bytes, so a failing round can be repeated as it was.
    QRandomGenerator random(20090224);
    // The listed sizes cover the empty image, one byte, both sides of the 16-byte row at 15, 16
    // and 17, and sizes around 2048 and beyond; rounds after the list draw sizes from 1 to 4096,
    // because bounded excludes its upper end.
    const QList<qsizetype> sizes = {0, 1, 15, 16, 17, 2048, 2047, 32768, 65536};
    for (int round = 0; round < 40; ++round) {
        const qsizetype size = round < sizes.size() ? sizes[round] : random.bounded(1, 4097);
        const SetFileImage image{randomBytes(random, size, false), randomBytes(random, size, true)};
        const QString path = dir.filePath(QStringLiteral("round%1.set").arg(round));
        QString why;
        // On failure, why holds writeSetFile's reason, which becomes the failure text.
        QVERIFY2(writeSetFile(path, setFileText(image), &why), qPrintable(why));
        PontisSetFile file;
        file.ReadSetFile(path);
        // A file from writeSetFile reads back as sealed, so the writer adds the integrity line
        // itself.
        QVERIFY(file.sealed());
        QCOMPARE(file.GetSection(11).toByteArray(), image.data);
        QCOMPARE(file.GetSection(12).toByteArray(), image.mask);
    }
    // Only the set files themselves are left: no .bak, no temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 40);
}

void TestPontisSetFile::convertSealsAndKeepsThePreviousText() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.set"));
    const QByteArray text = test::setFileText(test::smallSetFile());
    QVERIFY(test::writeFile(path, text));
    PontisSetFile().ConvertSetFile(path);
    // The .bak holds the text exactly as it was before conversion.
    QCOMPARE(test::readFile(path + QStringLiteral(".bak")), text);
    const QByteArray sealed = test::readFile(path);
    // Sealing only appends: the original text stays in place, and the added part is checked as
    // lines.
    QVERIFY(sealed.startsWith(text));
    const QStringList added = test::setFileLines(sealed.mid(text.size()));
    QCOMPARE(added.size(), 1);
    // 64 upper-case hex digits make up a SHA256 digest written in hex.
    QVERIFY(QRegularExpression(QStringLiteral("^---SHA256 [0-9A-F]{64}---$"))
                .match(added[0])
                .hasMatch());
    // Converting again replaces the integrity line instead of adding one.
    PontisSetFile().ConvertSetFile(path);
    // The second conversion writes identical bytes, and its .bak now holds the already sealed
    // text, the state just before that conversion.
    QCOMPARE(test::readFile(path), sealed);
    QCOMPARE(test::readFile(path + QStringLiteral(".bak")), sealed);
    // A file that is no set file is not converted and keeps its text.
    QVERIFY(test::writeFile(path, "no set file"));
    // ConvertSetFile throws on text it cannot parse, and it does so before it touches the file.
    QVERIFY_THROWS_EXCEPTION(Error, PontisSetFile().ConvertSetFile(path));
    QCOMPARE(test::readFile(path), QByteArray("no set file"));
}

void TestPontisSetFile::changesAfterSealingAreRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.set"));
    QVERIFY(test::writeFile(path, test::setFileText(test::smallSetFile())));
    PontisSetFile().ConvertSetFile(path);
    QByteArray text = test::readFile(path);
    // One data byte in the row at 0010 changes from FF to 00 while the stored hash stays the same,
    // so the hash no longer matches.
    text.replace("0010: FF FF", "0010: FF 00");
    QVERIFY(test::writeFile(path, text));
    PontisSetFile file;
    try {
        file.ReadSetFile(path);
        QFAIL("a changed file was read");
    } catch (const Error& e) {
        // The file is named: a person picked it from a dialog.
        QVERIFY2(e.description().startsWith(path + ": Invalid set file, line 21: the file was "
                                                   "changed"),
                 qPrintable(e.description()));
    }
    // Without its integrity line the file is taken as written by hand.
    text.truncate(text.indexOf("---SHA256"));
    // Cut at the integrity line, the edited text is read as an unsealed file, and the changed byte
    // at 16 and 17 comes through as written.
    QVERIFY(test::writeFile(path, text));
    file.ReadSetFile(path);
    QCOMPARE(file.GetSection(11).toByteArray().mid(16, 2), QByteArray::fromHex("FF00"));
}

void TestPontisSetFile::acceptsFilesWrittenElsewhere_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("data");
    // The small set file's data section is 32 bytes of FF.
    const QByteArray ff(32, '\xFF');
    QTest::newRow("as the writer writes it") << test::setFileText(test::smallSetFile()) << ff;
    QByteArray trimmed = test::setFileText(test::smallSetFile());
    // Removes the blank the writer puts after the last byte of each row.
    trimmed.replace(" \r\n", "\r\n");
    QTest::newRow("without trailing blanks") << trimmed << ff;
    QByteArray open = test::setFileText(test::smallSetFile());
    // The five chopped characters are the last row's blank and CR LF and the CR LF of the empty
    // line after it.
    open.chop(5); // the last row without its blank and line end, no empty line
    QTest::newRow("last line without line end") << open << ff;
    // The size 10 is hex for the 16 bytes of the one row, and it is written in lower case once and
    // with blanks around '=' once; the hex bytes are in lower case.
    QTest::newRow("lower case, no START or DEFAULT")
        << test::setFileText(
               {QStringLiteral("---SETFILEX4703---"), QStringLiteral("$11"),
                QStringLiteral("size=10"),
                QStringLiteral("0000: 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19"),
                QStringLiteral("$12"), QStringLiteral("SIZE = 10"),
                QStringLiteral("0000: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff")})
        << QByteArray::fromHex("0a0b0c0d0e0f10111213141516171819");
}

void TestPontisSetFile::acceptsFilesWrittenElsewhere() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, data);
    PontisSetFile file;
    file.readText(text);
    // Text read through readText without an integrity line is never sealed.
    QVERIFY(!file.sealed());
    QCOMPARE(file.GetSection(11).toByteArray(), data);
    // The mask is compared only by length, so each row needs a mask section of the same size as
    // its data.
    QCOMPARE(file.GetSection(12).toByteArray().size(), data.size());
}

void TestPontisSetFile::rejectsWhatIsNoSetFile_data() {
    // The shared rows supply the text, the line where the fault is reported, and a part of the
    // expected description.
    test::addBadSetFileRows();
}

void TestPontisSetFile::rejectsWhatIsNoSetFile() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, what);
    PontisSetFile file;
    // A good file is loaded first so that the final checks can show a failed read discards it.
    file.readText(test::setFileText(test::smallSetFile()));
    try {
        file.readText(text);
        QFAIL("accepted");
    } catch (const Error& e) {
        QCOMPARE(e.number(), SetFileParser::FormatError);
        // The description starts with the line number of the fault, then the detail that must
        // contain what.
        QVERIFY2(
            e.description().startsWith(QStringLiteral("Invalid set file, line %1: ").arg(line)),
            qPrintable(e.description()));
        QVERIFY2(e.description().contains(what), qPrintable(e.description()));
    }
    // Nothing of an earlier file stays loaded.
    QVERIFY(!file.GetSection(11).isValid());
    QVERIFY(!file.GetSection(12).isValid());
}

void TestPontisSetFile::rejectsFoldersAndMissingFiles() {
    QTemporaryDir dir;
    PontisSetFile file;
    try {
        // A folder gives FileAccessError and says so, rather than being taken for a missing file.
        file.ReadSetFile(dir.path());
        QFAIL("read a folder");
    } catch (const Error& e) {
        QCOMPARE(e.number(), PontisSetFile::FileAccessError);
        QVERIFY(e.description().contains(QStringLiteral("folder")));
    }
    try {
        file.ReadSetFile(dir.filePath(QStringLiteral("missing.set")));
        QFAIL("read a missing file");
    } catch (const Error& e) {
        QCOMPARE(e.number(), PontisSetFile::FileNotFound);
    }
    const QString big = dir.filePath(QStringLiteral("big.set"));
    // With the header in front of MaxFileBytes blanks, the file is larger than MaxFileBytes.
    QVERIFY(test::writeFile(big, QByteArray("---SETFILEX4703---\r\n") +
                                     QByteArray(PontisSetFile::MaxFileBytes, ' ')));
    QVERIFY_THROWS_EXCEPTION(Error, file.ReadSetFile(big));
}

void TestPontisSetFile::settingsAreReadByName() {
    PontisSetFile file;
    // The keys mix cases, one has blanks around '=', and NOTE has an empty value.
    file.readText(
        test::setFileText({QStringLiteral("---SETFILEX4703---"), QStringLiteral("CHANGETYPE = 1"),
                           QStringLiteral("OldType=0102"), QStringLiteral("NOTE =")}));
    // Names are looked up without regard to case, and the blanks around the value are trimmed.
    QCOMPARE(file.GetSetting(QStringLiteral("changetype")), QStringLiteral("1"));
    QCOMPARE(file.GetSetting(QStringLiteral("OLDTYPE")), QStringLiteral("0102"));
    QCOMPARE(file.GetSetting(QStringLiteral("NOTE")), QString());
    // A setting the file lacks throws, so an absent key differs from an empty value.
    QVERIFY_THROWS_EXCEPTION(Error, file.GetSetting(QStringLiteral("SIZE")));
    // A file without sections has none to give.
    QVERIFY(!file.GetSection(11).isValid());
}

QTEST_GUILESS_MAIN(TestPontisSetFile)
#include "test_pontis_set_file.moc"

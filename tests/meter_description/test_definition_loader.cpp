/*
 * Tests the definition loader in layers. Parse cases feed text through parseText and compare the
 * flattened description with the line numbers of any notes. Line-splitting and scrambling cases
 * check the byte handling beneath the parser. The remaining cases write files into a temporary
 * folder, point a loader at a specific file and a standard file, and call LoadFile. They then
 * check which file name the loader ends with, whether it failed, what it parsed, and which
 * messages the recording box caught.
 */
#include "definition_fixture.h"

#include "meter_description/definition_limits.h"
#include "platform/late_binding.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;
using namespace orvo::test;

namespace {

// Lines end in CR LF and carry blanks around =. A comment sits on its own line and after a value,
// and the Status row has one field fewer than the head.
const QByteArray TypeExample = "# Type file for an example meter\r\n"
                               "$EEPROMSize = 2048\r\n"
                               "$RAMSize = &H400          # typed as the integer 1024\r\n"
                               "$SetFileSize = 1024\r\n"
                               "[DefTable EnabledFunctions]\r\n"
                               "Function\tMemMapName\tUnit\r\n"
                               "CO2\tCO2Value\tppm\r\n"
                               "Status\tStatusWord\r\n";

// Only the &H value becomes an integer. The Status row keeps its two fields, so a short row is not
// padded out to the head.
const QString TypeExampleParsed =
    "EEPROMSize='2048' RAMSize=#1024 SetFileSize='1024' "
    "[EnabledFunctions](Function,MemMapName,Unit)['CO2'|'CO2Value'|'ppm']['Status'|'StatusWord']";

QStringList noteLines(const QStringList& notes) {
    QStringList lines;
    for (const QString& n : notes)
        lines << n.section(QLatin1Char(':'), 0, 0);
    return lines;
}

// Missing leaves nothing at the path, Empty writes a zero-byte file, and Directory creates a
// folder with the file's name.
enum class Broken { Missing, Empty, Directory };

void makeBroken(const QString& path, Broken how) {
    if (how == Broken::Empty)
        QVERIFY(writeBytes(path, {}));
    if (how == Broken::Directory)
        QVERIFY(QDir().mkpath(path));
}

} // namespace

// QTest::addColumn and QFETCH need these types registered as metatypes in order to carry them in
// data rows.
Q_DECLARE_METATYPE(Broken)
Q_DECLARE_METATYPE(DefinitionStorage)

class TestDefinitionLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void lines_data();
    void lines();
    void keyCodesRepeatEvery103Bytes();
    void scramblingRoundTripsEveryByte();
    void loadsScrambledFileByName();
    void fallsBackToStandardFileSilently_data();
    void fallsBackToStandardFileSilently();
    void oversizedFileIsNamedNotReplaced();
    void standardFileFailureShowsMessage_data();
    void standardFileFailureShowsMessage();
    void quietLoaderKeepsTheFailure();
    void eachLoadBuildsAFreshFile();
    void plainFilesReadWithTheSameRules();
    void filesOverTheLineLimitAreRefused();
    void aStoredFileCutShortIsRefused_data();
    void aStoredFileCutShortIsRefused();
    void headsStopAt32767Columns();
};

void TestDefinitionLoader::parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("parsed");
    QTest::addColumn<QStringList>("notes");
    const QStringList none;
    QTest::newRow("worked example") << TypeExample << TypeExampleParsed << none;
    QTest::newRow("= in value, blanks, comment")
        << QByteArray("$ Key = a=b = c   # note\n") << "Key='a=b = c'" << none;
    // Only an uppercase &H prefix makes an integer; &h10 stays text.
    QTest::newRow("&H and &h") << QByteArray("$A = &H10\n$B = &h10\n") << "A=#16 B='&h10'" << none;
    // "[DefTable ]" is 11 characters, and the name is whatever lies between the first ten and the
    // last, here nothing.
    QTest::newRow("header of exactly 11")
        << QByteArray("[DefTable ]\nId\nx\n") << "[](Id)['x']" << none;
    // The ten leading characters and the final one are dropped without being matched, so
    // "[123456789" and ">" leave the name "My Table".
    QTest::newRow("any nine characters, any last")
        << QByteArray("[123456789My Table>\nId\n") << "[My Table](Id)" << none;
    // Adjacent tabs count as one separator, but blanks between two tabs trim to an empty field:
    // "1\t\t2" gives 1|2 while "1\t  \t2" gives 1|''|2.
    QTest::newRow("two tabs vs blanks between tabs")
        << QByteArray("[DefTable T]\nA\tB\tC\n1\t\t2\n1\t  \t2\n")
        << "[T](A,B,C)['1'|'2']['1'|''|'2']" << none;
    // Tabs at either end add no field, and a row of tabs alone still yields a single empty field.
    QTest::newRow("tabs at the ends, tabs only")
        << QByteArray("[DefTable T]\n\tA\tB\t\n\t\t\n") << "[T](A,B)['']" << none;
    QTest::newRow("spaces trimmed, tabs not")
        << QByteArray("[DefTable T]\n  \tA  \t  B\n") << "[T](A,B)" << none;
    // Empty lines, blank lines and comment lines are skipped, so the first line with content after
    // the header becomes the head.
    QTest::newRow("empty lines inside a table")
        << QByteArray("[DefTable T]\n\nId\n\nA\n   \n# gone\nB\n") << "[T](Id)['A']['B']" << none;
    // A variable line straight after the header closes the table with an empty head. "Id" and "A"
    // then lie outside any table and vanish.
    QTest::newRow("header then variable line")
        << QByteArray("[DefTable T]\n$V = 1\nId\nA\n") << "V='1' [T]()" << none;
    // Stray lines before any header are dropped without a note.
    QTest::newRow("lines outside tables ignored")
        << QByteArray("junk\nId\tX\n$V = 1\nmore junk\n") << "V='1'" << none;
    // A # ends the row even in mid-field, taking the third field "3" with it.
    QTest::newRow("comment in a row")
        << QByteArray("[DefTable T]\nA\tB\n1\t2 # x\t3\n") << "[T](A,B)['1'|'2']" << none;
    QTest::newRow("duplicates kept in order")
        << QByteArray("[DefTable A]\nX\n$V = 1\n[DefTable A]\nY\n$V = 2\n")
        << "V='1' V='2' [A](X) [A](Y)" << none;
    // Each byte maps to the character with the same code, with no UTF-8 decoding.
    QTest::newRow("bytes above 127 as Latin-1") << QByteArray("$U = \xB0"
                                                              "C\n")
                                                << QString::fromLatin1("U='\xB0"
                                                                       "C'")
                                                << none;
    QTest::newRow("variable without =") << QByteArray("[DefTable T]\nId\n$NoEquals\nA\n$V = 1\n")
                                        << "V='1' [T](Id)" << QStringList{"line 3"};
    // A header shorter than 11 characters is noted and opens no table. Its lines are ignored until
    // the next valid header.
    QTest::newRow("header shorter than 11") << QByteArray("[Short]\nId\nA\n[DefTable T]\nId\nB\n")
                                            << "[T](Id)['B']" << QStringList{"line 1"};
    // Fields past the head are cut off and noted: the row "1\t2\t3\t4" keeps 1|2, while the short
    // row "5" is kept as it is.
    QTest::newRow("fields beyond the head") << QByteArray("[DefTable T]\nA\tB\n1\t2\t3\t4\n5\n")
                                            << "[T](A,B)['1'|'2']['5']" << QStringList{"line 3"};
}

void TestDefinitionLoader::parse() {
    QFETCH(QByteArray, text);
    QFETCH(QString, parsed);
    QFETCH(QStringList, notes);
    QStringList got;
    const auto file = parseText(text, &got);
    QCOMPARE(describe(*file), parsed);
    // Comparing notes as well means a stray note fails the row even when the contents match.
    QCOMPARE(noteLines(got), notes);
}

void TestDefinitionLoader::lines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb") << QStringList{"a", "b"};
    QTest::newRow("lone LF") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("ends with CR LF") << QByteArray("a\r\n") << QStringList{"a", ""};
    QTest::newRow("ends with CR") << QByteArray("a\r") << QStringList{"a", ""};
    QTest::newRow("ends with LF") << QByteArray("a\n") << QStringList{"a", ""};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
    QTest::newRow("no break") << QByteArray("a") << QStringList{"a"};
    // Even empty input yields one empty line, just as a trailing break leaves an empty last line.
    QTest::newRow("empty") << QByteArray() << QStringList{""};
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3)
                              << QStringList{QString::fromLatin1("a\0b", 3)};
}

void TestDefinitionLoader::lines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    // Starting at true proves the function actively clears the flag rather than leaving it
    // untouched.
    bool truncated = true;
    QCOMPARE(splitDefinitionLines(bytes, MaxDefinitionLines, &truncated), lines);
    QVERIFY(!truncated);
}

void TestDefinitionLoader::keyCodesRepeatEvery103Bytes() {
    // Zero bytes are stored as the key itself. Checking positions 0 and 103, 1 and 104, and 102
    // and 205 shows the key repeats every 103 bytes.
    const QByteArray stored = scrambleDefinitionBytes(QByteArray(206, '\0'));
    QCOMPARE(stored[0], 'U');
    QCOMPARE(stored[103], 'U');
    QCOMPARE(stored[1], 'd');
    QCOMPARE(stored[104], 'd');
    QCOMPARE(stored[102], 'p'); // the key's 103rd character; its 104th is never used
    QCOMPARE(stored[205], 'p');
    QCOMPARE(unscrambleDefinitionBytes(stored), QByteArray(206, '\0'));
}

void TestDefinitionLoader::scramblingRoundTripsEveryByte() {
    QByteArray text;
    // Bytes run from 255 down to 0 and round again, so every byte value meets many different key
    // positions.
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char>(255 - i % 256);
    const QByteArray stored = scrambleDefinitionBytes(text);
    QCOMPARE(stored[0], 'T'); // 255 + 'U' wraps around to 'T'
    QCOMPARE(unscrambleDefinitionBytes(stored), text);
}

void TestDefinitionLoader::loadsScrambledFileByName() {
    using namespace orvo::platform;
    QTemporaryDir dir;
    const QString type = dir.filePath("Type258.def");
    QVERIFY(writeScrambled(type, TypeExample));
    RecordingMessageBox box;
    clsDefintionFileLoader loader;
    loader.setStorage(DefinitionStorage::Scrambled);
    // Before any load, the late-bound IsLoaded reads as short 0 and DefinitionFile as a null
    // object. After a success it reads short -1.
    QCOMPARE(getProperty(fromObject(&loader), "IsLoaded"), QVariant(short(0)));
    QCOMPARE(getProperty(fromObject(&loader), "DefinitionFile"), fromObject(nullptr));
    // Inside a QObject member, an unqualified setProperty would find QObject::setProperty first,
    // so the platform one is named explicitly.
    platform::setProperty(&loader, "FileName", type);
    platform::setProperty(&loader, "StdFileName", dir.filePath("TypeStd.def"));
    invoke(&loader, "LoadFile");
    QCOMPARE(getProperty(fromObject(&loader), "IsLoaded"), QVariant(short(-1)));
    QCOMPARE(getProperty(fromObject(&loader), "FileName").toString(), type);
    // qobject_cast yields null if the property holds anything other than a definition file, which
    // the QVERIFY below catches.
    auto* file = qobject_cast<clsDefinitionFile*>(
        toObject(getProperty(fromObject(&loader), "DefinitionFile")));
    QVERIFY(file);
    QCOMPARE(describe(*file), TypeExampleParsed);
    QVERIFY(box.messages.empty());
}

void TestDefinitionLoader::fallsBackToStandardFileSilently_data() {
    QTest::addColumn<Broken>("broken");
    QTest::newRow("missing") << Broken::Missing;
    QTest::newRow("empty") << Broken::Empty;
    QTest::newRow("directory") << Broken::Directory;
}

void TestDefinitionLoader::fallsBackToStandardFileSilently() {
    QFETCH(Broken, broken);
    QTemporaryDir dir;
    const QString specific = dir.filePath("Type7.def");
    const QString standard = dir.filePath("TypeStd.def");
    makeBroken(specific, broken);
    QVERIFY(writeScrambled(standard, "$Std = yes\n"));
    RecordingMessageBox box;
    clsDefintionFileLoader loader;
    loader.setStorage(DefinitionStorage::Scrambled);
    loader.setFileName(specific);
    loader.setStdFileName(standard);
    loader.LoadFile();
    // When the specific file is unusable, the loader switches its FileName to the standard path.
    // It parses that file, shows nothing, and does not count as failed.
    QCOMPARE(loader.FileName(), standard);
    QCOMPARE(describe(*loader.definitionFile()), "Std='yes'");
    QVERIFY(box.messages.empty());
    QVERIFY(!loader.failed());
}

// This meter's own file, only too large: describing the meter by the standard
// file instead would pass unnoticed.
void TestDefinitionLoader::oversizedFileIsNamedNotReplaced() {
    QTemporaryDir dir;
    const QString specific = dir.filePath("Type7.def");
    QFile big(specific);
    // The file is one byte over the limit, so this meter's own file exists but is too large.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(MaxDefinitionFileBytes + 1));
    big.close();
    QVERIFY(writeScrambled(dir.filePath("TypeStd.def"), "$Std = yes\n"));
    RecordingMessageBox box;
    clsDefintionFileLoader loader;
    loader.setStorage(DefinitionStorage::Scrambled);
    loader.setFileName(specific);
    loader.setStdFileName(dir.filePath("TypeStd.def"));
    loader.LoadFile();
    QCOMPARE(loader.FileName(), specific);
    QVERIFY(loader.failed());
    // After the failure the loader still holds a file, only an empty one.
    QCOMPARE(describe(*loader.definitionFile()), QString());
    QCOMPARE(box.messages.size(), size_t(1));
    QCOMPARE(box.messages.front().text,
             "Couldn't load file!\r\n" + specific + " is larger than 4 MiB");
}

void TestDefinitionLoader::standardFileFailureShowsMessage_data() {
    QTest::addColumn<DefinitionStorage>("storage");
    QTest::addColumn<Broken>("broken");
    // The prefix "Couldn't load file!\r\n" is 21 characters, which is why a longer text proves
    // that a description follows it.
    QTest::addColumn<QString>("message"); // "" for none; "+" for the prefix and a description
    const QString scrambledText = QStringLiteral("Couldn't load file!\r\n");
    QTest::newRow("scrambled missing")
        << DefinitionStorage::Scrambled << Broken::Missing << scrambledText;
    QTest::newRow("scrambled empty")
        << DefinitionStorage::Scrambled << Broken::Empty << scrambledText;
    QTest::newRow("scrambled directory")
        << DefinitionStorage::Scrambled << Broken::Directory << QStringLiteral("+");
    QTest::newRow("plain missing")
        << DefinitionStorage::Plain << Broken::Missing << QStringLiteral("Couldn't load file!");
    QTest::newRow("plain directory")
        << DefinitionStorage::Plain << Broken::Directory << QStringLiteral("Couldn't load file!");
    QTest::newRow("plain empty reads as no lines")
        << DefinitionStorage::Plain << Broken::Empty << QString();
}

void TestDefinitionLoader::standardFileFailureShowsMessage() {
    QFETCH(DefinitionStorage, storage);
    QFETCH(Broken, broken);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString standard = dir.filePath("MeterStd.def");
    makeBroken(standard, broken);
    RecordingMessageBox box;
    clsDefintionFileLoader loader;
    loader.setStorage(storage);
    // MeterX.def is never created, so the load always falls through to the broken standard file.
    loader.setFileName(dir.filePath("MeterX.def"));
    loader.setStdFileName(standard);
    loader.LoadFile();
    // Even after a failed fallback the loader reports itself loaded and hands out an empty file
    // rather than null.
    QVERIFY(loader.isLoaded());
    QVERIFY(loader.definitionFile());
    QCOMPARE(describe(*loader.definitionFile()), QString());
    if (message.isEmpty()) {
        QVERIFY(box.messages.empty());
        return;
    }
    QCOMPARE(box.messages.size(), size_t(1));
    const RecordedMessage& shown = box.messages.front();
    if (message == QLatin1String("+")) {
        QVERIFY(shown.text.startsWith("Couldn't load file!\r\n"));
        QVERIFY(shown.text.size() > 21);
    } else {
        QCOMPARE(shown.text, message);
    }
    // Failures use the default title and a lone Ok button.
    QCOMPARE(shown.title, platform::defaultMessageTitle());
    QCOMPARE(shown.buttons, platform::MessageButtons::Ok);
}

void TestDefinitionLoader::quietLoaderKeepsTheFailure() {
    QTemporaryDir dir;
    RecordingMessageBox box;
    clsDefintionFileLoader loader;
    // Quiet mode suppresses the box but keeps failed() and a description for the caller. Here
    // a.def is missing and the standard path is the folder itself.
    loader.setQuiet(true);
    loader.setFileName(dir.filePath("a.def"));
    loader.setStdFileName(dir.path()); // a directory
    loader.LoadFile();
    QVERIFY(box.messages.empty());
    QVERIFY(loader.failed());
    QVERIFY(!loader.failureDescription().isEmpty());
}

void TestDefinitionLoader::eachLoadBuildsAFreshFile() {
    QTemporaryDir dir;
    QVERIFY(writeScrambled(dir.filePath("Type.def"), "$N = type\n"));
    QVERIFY(writeScrambled(dir.filePath("MemMap.def"), "$N = map\n"));
    clsDefintionFileLoader loader;
    loader.setStorage(DefinitionStorage::Scrambled);
    loader.setFileName(dir.filePath("Type.def"));
    // With the specific and standard paths the same, a fallback could not change which file was
    // read.
    loader.setStdFileName(dir.filePath("Type.def"));
    loader.LoadFile();
    const auto first = loader.definitionFile();
    loader.setFileName(dir.filePath("MemMap.def"));
    loader.setStdFileName(dir.filePath("MemMap.def"));
    loader.LoadFile();
    // The first file still holds "type" after the second load, so LoadFile builds a new file each
    // time instead of refilling the old one.
    QCOMPARE(first->getValue("N"), QVariant("type"));
    QCOMPARE(loader.definitionFile()->getValue("N"), QVariant("map"));
}

void TestDefinitionLoader::plainFilesReadWithTheSameRules() {
    QTemporaryDir dir;
    QByteArray crOnly = TypeExample;
    // Lone CR line ends in a plain file must parse exactly like the scrambled CR LF version.
    crOnly.replace("\r\n", "\r");
    QVERIFY(writeBytes(dir.filePath("Type.def"), crOnly));
    clsDefintionFileLoader loader;
    loader.setStorage(DefinitionStorage::Plain);
    loader.setFileName(dir.filePath("Type.def"));
    loader.setStdFileName(dir.filePath("Type.def"));
    loader.LoadFile();
    QCOMPARE(describe(*loader.definitionFile()), TypeExampleParsed);
}

// 32,768 lines, the last the empty one after the final line break, are
// read; one more and the file is refused, never read in part.
void TestDefinitionLoader::filesOverTheLineLimitAreRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Long.def");
    QVERIFY(writeScrambled(dir.filePath("Std.def"), "$Std = yes\n"));
    clsDefintionFileLoader loader;
    loader.setStorage(DefinitionStorage::Scrambled);
    loader.setFileName(path);
    loader.setStdFileName(dir.filePath("Std.def"));

    // 32766 empty lines, the $Last line and the empty line after its break make 32768 lines.
    QVERIFY(writeScrambled(path, QByteArray(32766, '\n') + "$Last = 1\n"));
    loader.LoadFile();
    QVERIFY(!loader.failed());
    QCOMPARE(loader.definitionFile()->getValue("Last"), QVariant("1"));

    // The box is installed only now, so only the refused second load is counted.
    RecordingMessageBox box;
    // One more break makes 32769 lines. The same loader, after its earlier success, now fails and
    // keeps this path rather than switching to Std.def.
    QVERIFY(writeScrambled(path, QByteArray(32767, '\n') + "$Last = 1\n"));
    loader.LoadFile();
    QVERIFY(loader.failed());
    QCOMPARE(loader.FileName(), path);
    QCOMPARE(describe(*loader.definitionFile()), QString());
    QCOMPARE(box.messages.size(), size_t(1));
    QCOMPARE(box.messages.front().text,
             "Couldn't load file!\r\n" + path + " has more than 32768 lines");
}

// A stored file cut off mid-line (here mid-number: &H0020 becomes &H002)
// is refused and not replaced by the standard file; every stored file ends
// its last line. Plain files are hand-written: a missing last line end is
// theirs to leave out.
void TestDefinitionLoader::aStoredFileCutShortIsRefused_data() {
    QTest::addColumn<DefinitionStorage>("storage");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("parsed"); // empty: refused
    const QByteArray table = "[DefTable T]\nAddress\n&H0010\n&H0020";
    // An empty expected description marks the row as refused.
    QTest::newRow("cut mid-line") << DefinitionStorage::Scrambled << table.chopped(1) << "";
    QTest::newRow("ends with LF") << DefinitionStorage::Scrambled << table + "\n"
                                  << "[T](Address)[#16][#32]";
    QTest::newRow("ends with CR") << DefinitionStorage::Scrambled << table + "\r"
                                  << "[T](Address)[#16][#32]";
    QTest::newRow("ends with CR LF") << DefinitionStorage::Scrambled << table + "\r\n"
                                     << "[T](Address)[#16][#32]";
    QTest::newRow("plain without a last line end")
        << DefinitionStorage::Plain << table << "[T](Address)[#16][#32]";
}

void TestDefinitionLoader::aStoredFileCutShortIsRefused() {
    QFETCH(DefinitionStorage, storage);
    QFETCH(QByteArray, text);
    QFETCH(QString, parsed);
    QTemporaryDir dir;
    const QString path = dir.filePath("Type7.def");
    // Plain rows are written raw and the rest scrambled, matching the storage the loader is set
    // to.
    QVERIFY(storage == DefinitionStorage::Plain ? writeBytes(path, text)
                                                : writeScrambled(path, text));
    QVERIFY(writeScrambled(dir.filePath("TypeStd.def"), "$Std = yes\n"));
    RecordingMessageBox box;
    clsDefintionFileLoader loader;
    loader.setStorage(storage);
    loader.setFileName(path);
    loader.setStdFileName(dir.filePath("TypeStd.def"));
    loader.LoadFile();
    QCOMPARE(loader.FileName(), path);
    QCOMPARE(describe(*loader.definitionFile()), parsed);
    // Failure must coincide exactly with refusal; every accepted row parses without failing.
    QCOMPARE(loader.failed(), parsed.isEmpty());
    if (parsed.isEmpty())
        QCOMPARE(loader.failureDescription(),
                 path + " is cut short: its last line has no line end");
}

void TestDefinitionLoader::headsStopAt32767Columns() {
    QByteArray head;
    // The loop writes one field more than MaxDefinitionEntries, and the trailing tab adds no
    // field.
    for (int i = 0; i <= MaxDefinitionEntries; ++i)
        head += "c\t";
    QStringList notes;
    // The row repeats the head text, so it has one field more than the head once the head is cut.
    const auto file = parseText("[DefTable Wide]\n" + head + "\n" + head + "\n", &notes);
    const auto table = file->table(u"Wide");
    QCOMPARE(table->Head().size(), MaxDefinitionEntries);
    QCOMPARE(table->rowAt(0)->varCount(), MaxDefinitionEntries);
    QCOMPARE(noteLines(notes), (QStringList{"line 2", "line 3"}));
}

// The tests create a core application only, with no GUI, so nothing is drawn on screen.
QTEST_GUILESS_MAIN(TestDefinitionLoader)
#include "test_definition_loader.moc"

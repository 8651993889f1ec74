/*
 * Drives the shell's main window through a test fixture that supplies a simulated meter, message
 * boxes and file dialogs, and checks what the user sees, what the log records and what reaches the
 * meter. Most cases end the splash, choose a meter, fire the connection timer by hand and then
 * call tick to run the update timer's read cycles without waiting on the event loop. Faults
 * scheduled on the simulated meter make requests fail, so that retries, the watchdog timer, its
 * message and the return to idle can be checked. Some cases copy the program folder and rewrite a
 * definition through scrambleDefinitionBytes, to see how a resized, broken or damaged meter
 * description is handled.
 */
#include "meter_description/definition_scrambler.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file_text.h"
#include "shell/status_panel.h"
#include "shell_fixture.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <functional>

using namespace orvo;
using Fault = SimulatedMeter::Fault;
using Kind = SimulatedMeter::Request::Kind;

namespace {
// Status and log text the fixture's default meter produces when it connects; the whole-log checks
// below compare lines against it exactly.
const QString Connected = "Connected to meter ZentorZ2 (type 258, memory map 5), serial number "
                          "0012D687, through the simulated meter";
} // namespace

// QTest runs each slot as a case; a slot ending in _data supplies rows to the slot of the same
// name, which runs once per row.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsBehindTheSplash();
    void idleAfterTheSplash();
    void logOfAWholeRun();
    void connectIdentifiesAndStartsThePlugins();
    void prototypeGetsItsBackupOnce();
    void aBackupThatCannotBeUsedIsMadeAgain_data();
    void aBackupThatCannotBeUsedIsMadeAgain();
    void unidentifiedMeterIsNeverIdentified();
    void overrideEEPROMSize_data();
    void overrideEEPROMSize();
    void firstBackupWaitsForEveryPage();
    void meterListIsReadWhole();
    void failedPowerModeChangeReturnsToIdle();
    void watchdogReportsALostConnection_data();
    void watchdogReportsALostConnection();
    void failedCycleLogsAndPauses();
    void aWriteTheMeterRefusesEndsBeforeTheConnection();
    void disconnectAndReconnectPreselectsTheMeter();
    void disconnectStopsTheReadCycle_data();
    void disconnectStopsTheReadCycle();
    void connectDialogGuards();
    void shutDownOrder();
    void corruptPluginListClosesTheProgram();
    void runsWithoutALogWhenItCannotBeCreated_data();
    void runsWithoutALogWhenItCannotBeCreated();
    void connectDialogClosesOnEveryPath_data();
    void connectDialogClosesOnEveryPath();
    void timersEndWithTheirConnection();
    void brokenDescriptionReturnsToIdle_data();
    void brokenDescriptionReturnsToIdle();
    void aDamagedTypeFileIsRefused_data();
    void aDamagedTypeFileIsRefused();
    void menusAndWindowFrame();
    void theLogNamesEveryChangeToAMeter();
    void theMeterTypeChosenLastIsChosenInTheNextRun();
};

void TestMainWindow::startsBehindTheSplash() {
    test::ShellFixture f;
    QVERIFY(!f.window->isVisible());
    QVERIFY(f.window->splash() && f.window->splash()->isVisible());
    // While the splash shows, the 3000 ms splash timer and the 2000 ms watchdog already run; the
    // update timer is set to 500 ms and the connection timer to 3000 ms, but neither starts before
    // a connect.
    QCOMPARE(f.window->tmrSplash()->interval(), 3000);
    QVERIFY(f.window->tmrSplash()->isActive());
    QCOMPARE(f.window->tmrError()->interval(), 2000);
    QVERIFY(f.window->tmrError()->isActive());
    QCOMPARE(f.window->tmrUpdateMem()->interval(), 500);
    QCOMPARE(f.window->tmrConnection()->interval(), 3000);
    QVERIFY(!f.window->tmrUpdateMem()->isActive());
    // The folders and the log exist from the start.
    QVERIFY(QFileInfo(f.data.path() + "/ORVO/OldSetFiles").isDir());
    QCOMPARE(f.logMessages(), QStringList{"Started application"});
    // The watchdog's first tick, with the empty reply, only stops the timers.
    f.window->tmrError_Timer();
    QVERIFY(!f.window->tmrError()->isActive());
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
}

void TestMainWindow::idleAfterTheSplash() {
    test::ShellFixture f;
    f.endSplash();
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.window->splash());
    QCOMPARE(f.window->windowTitle(), "Norvane Development Kit");
    QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
    QVERIFY(f.window->statusPanel(1)->iconFile().endsWith("Graphic/dis.ico"));
    QVERIFY(f.window->statusPanel(1)->hasIcon());
    // Panels are counted from 1: panel 1 carries the connection state with its icon, and panels 2
    // to 4 start empty.
    for (int i = 2; i <= 4; ++i)
        QVERIFY(f.window->statusPanel(i)->text().isEmpty());
    QCOMPARE(f.window->mnuConnect()->iconText(), "Connect");
    QVERIFY(f.window->mnuConnect()->isEnabled());
    QVERIFY(!f.window->mnuSave()->isEnabled());
    QVERIFY(!f.window->mnuOpen()->isEnabled());
    QVERIFY(!f.window->mnuRestore()->isEnabled());
    QCOMPARE(f.window->mnuIndex()->shortcut(), QKeySequence(Qt::Key_F1));
    QVERIFY(!f.window->tmrError()->isActive());
    // With no connection the help picture shows, and the tab form exists but stays hidden.
    QVERIFY(f.window->conHlp() && f.window->conHlp()->isVisible());
    QVERIFY(f.window->tabForm() && !f.window->tabForm()->isVisible());
    // Wired in order: router and handler know each other and the window.
    QCOMPARE(f.window->connectionRouter()->pluginHandler(), f.window->pluginHandler());
    QCOMPARE(f.window->pluginHandler()->MainWindow(), f.window.get());
    // The window keeps its size.
    const QSize size = f.window->size();
    f.window->resize(size + QSize(200, 100));
    QCOMPARE(f.window->size(), size);
    // SetStatusText writes a panel's text and tooltip, counted from 1.
    f.window->SetStatusText(3, "Mode", "the meter's mode");
    QCOMPARE(f.window->statusPanel(3)->text(), "Mode");
    QCOMPARE(f.window->statusPanel(3)->toolTip(), "the meter's mode");
    // Panel 9 lies beyond the four panels used here; the call must simply return, and the case
    // passes if nothing crashes.
    f.window->SetStatusText(9, "nowhere", "");
}

void TestMainWindow::logOfAWholeRun() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    // KillApplication disconnects the meter before it logs the close, so the disconnect line comes
    // before the close line.
    f.window->KillApplication();
    // The final empty element follows the last entry's line end; every whole log expected in these
    // tests ends with it.
    QCOMPARE(f.logMessages(), (QStringList{"Started application", Connected,
                                           "Disconnected from meter 0012D687 as the program closes",
                                           "Closed applcation", ""}));
    // Each entry is date-time, TAB, message, CR LF; the next start begins a
    // new one and keeps this run's beside it.
    const QByteArray firstRun = test::readFile(f.data.path() + "/ORVO/main.log");
    f.window.reset();
    f.window = std::make_unique<mdiMain>();
    QCOMPARE(f.logMessages(), QStringList{"Started application"});
    QCOMPARE(test::readFile(f.data.path() + "/ORVO/main.log.1"), firstRun);
}

void TestMainWindow::connectIdentifiesAndStartsThePlugins() {
    test::ShellFixture f;
    f.endSplash();
    // chooseMeter only starts the connect: power mode 1 is sent, the 3000 ms connection timer
    // runs, and Connect turns into a disabled Disconnect until the meter is identified.
    f.chooseMeter(0);
    QCOMPARE(f.window->statusPanel(1)->text(), "Connecting");
    QCOMPARE(f.window->mnuConnect()->iconText(), "Disconnect");
    QVERIFY(!f.window->mnuConnect()->isEnabled());
    QVERIFY(f.window->tmrConnection()->isActive());
    QCOMPARE(f.meter->powerMode(), 1);
    // Firing the connection timer hands over to the update timer, and the first cycle then
    // identifies the meter, sizes the router and writes the backup.
    f.window->tmrConnection_Timer();
    QVERIFY(f.window->tmrUpdateMem()->isActive());
    QVERIFY(!f.window->tmrConnection()->isActive());
    f.tick();
    QVERIFY(f.window->isConnected());
    QVERIFY(f.window->backupReady());
    QCOMPARE(f.window->statusPanel(1)->text(), "Connected");
    QVERIFY(f.window->mnuConnect()->isEnabled());
    QVERIFY(f.window->mnuSave()->isEnabled() && f.window->mnuRestore()->isEnabled());
    // Sized from Type258 and backed up under the meter's identity.
    QCOMPARE(f.window->connectionRouter()->RAMSize(), 256);
    QCOMPARE(f.window->connectionRouter()->EEPROMSize(), 2048);
    QVERIFY(QFileInfo::exists(f.backupPath("0012D687")));
    QVERIFY(f.messages.shown.isEmpty());
    // The plug-ins are on their tabs, and the help picture is gone.
    QVERIFY(!f.window->conHlp());
    QVERIFY(f.window->tabForm()->isVisible());
    QVERIFY(f.window->tabForm()->tabMain()->count() >= 2);
    // Three more good cycles leave the status at Connected, so a normal cycle does not rewrite it.
    f.tick(3);
    QCOMPARE(f.window->statusPanel(1)->text(), "Connected");
}

void TestMainWindow::prototypeGetsItsBackupOnce() {
    test::ShellFixture f;
    // After this poke the meter's backup is looked up as 010AFF00, and the window treats that
    // meter as a prototype, which shows one warning.
    f.meter->poke(false, 8, QByteArray::fromHex("010AFF00"));
    f.endSplash();
    f.connectAndIdentify();
    const QString backup = f.backupPath("010AFF00");
    QVERIFY(QFileInfo::exists(backup));
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown.front().title, "Warning - This meter is a prototype");
    QCOMPARE(f.messages.shown.front().icon, platform::MessageIcon::Warning);
    QCOMPARE(f.messages.shown.front().text,
             "Warning!\r\nThis meter is a prototype.\r\nThis means that some functions may not "
             "yet\r\nwork correctly and that some functions may be removed and/or added in the "
             "final version.\r\n\r\nPlease report all problems to customer support at Norvane.");
    // A second connect of the same meter leaves its backup as it was.
    QFile::setPermissions(backup, QFile::ReadOwner);
    const QDateTime written = QFileInfo(backup).lastModified();
    f.window->mnuConnect_Click(); // disconnect
    f.meter->poke(false, 0x20, QByteArray::fromHex("0BB8"));
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    // The unchanged time and the single file in the folder show that the read-only backup was
    // neither rewritten nor joined by a second copy, although memory at 0x20 changed between the
    // two connects.
    QCOMPARE(QFileInfo(backup).lastModified(), written);
    QCOMPARE(QDir(f.data.path() + "/ORVO/OldSetFiles").entryList(QDir::Files),
             QStringList{"010AFF00.set"});
}

// A backup that cannot be read back, or that leaves out a block the
// description keeps (made from a damaged description, say), is set aside,
// never deleted, and made again; a crash's staging file goes at that write.
void TestMainWindow::aBackupThatCannotBeUsedIsMadeAgain_data() {
    QTest::addColumn<QByteArray>("found"); // at the backup's path; empty: nothing
    QTest::addColumn<QString>("why");      // the log's reason; empty: nothing set aside
    // Data and mask are 2048 bytes each, the EEPROM size of Type258; 32 bytes of FF mask cover
    // offsets 0x00 to 0x1F, the blocks at 0000 and 0010, so the block at 0020 is left out.
    SetFileImage partial{QByteArray(2048, '\0'), QByteArray(2048, '\0')};
    partial.mask.replace(0, 32, QByteArray(32, '\xFF'));
    QTest::newRow("none") << QByteArray() << QString();
    // A header followed by a cut-off line cannot be read back; only the start of the reason, line,
    // is checked, because the line number and the detail come from the parser.
    QTest::newRow("cannot be read") << QByteArray("---SETFILEX4703---\r\nhalf a f") << "line ";
    QTest::newRow("leaves out a block")
        << setFileText(partial)
        << "it leaves out the block at 0020 that the meter's description keeps";
}

void TestMainWindow::aBackupThatCannotBeUsedIsMadeAgain() {
    QFETCH(QByteArray, found);
    QFETCH(QString, why);
    test::ShellFixture f;
    const QString backup = f.backupPath("0012D687");
    QVERIFY(QDir().mkpath(QFileInfo(backup).path()));
    if (!found.isEmpty())
        QVERIFY(test::writeFile(backup, found));
    const QString staging = backup + ".Ab12Cd.part";
    QVERIFY(test::writeFile(staging, "---SETFILEX4703---\r\n"));
    f.endSplash();
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    PontisSetFile made;
    QVERIFY_THROWS_NO_EXCEPTION(made.ReadSetFile(backup));
    // The new backup's mask is FF over its first 48 bytes, the three blocks up to 0020, so the
    // block the partial file left out is included again.
    QVERIFY(made.section(SetFileParser::MaskSection).value_or(QByteArray()).mid(0, 48) ==
            QByteArray(48, '\xFF'));
    QVERIFY(!QFileInfo::exists(staging));
    // Set-aside copies keep the backup's name plus a .damaged- suffix; the none row must leave no
    // such copy, and each other row exactly one.
    const QStringList aside =
        QDir(QFileInfo(backup).path()).entryList({QFileInfo(backup).fileName() + ".damaged-*"});
    QCOMPARE(aside.size(), why.isEmpty() ? 0 : 1);
    if (why.isEmpty())
        return;
    // The set-aside copy holds exactly the bytes that were found, so nothing of the old file is
    // lost.
    QCOMPARE(test::readFile(QFileInfo(backup).path() + "/" + aside.front()), found);
    const QStringList logged =
        f.logMessages().filter("Backup set file " + backup + " cannot be used (");
    QCOMPARE(logged.size(), 1);
    // One log line names the path, gives the reason in parentheses and ends with the outcome.
    QVERIFY2(logged.front().contains(why) && logged.front().endsWith(", and a new one is made"),
             qPrintable(logged.front()));
}

void TestMainWindow::unidentifiedMeterIsNeverIdentified() {
    test::ShellFixture f;
    f.meter->poke(true, 44, QByteArray::fromHex("00010200"));
    f.endSplash();
    f.chooseMeter(0);
    f.window->tmrConnection_Timer();
    // Six cycles after the connection timer is enough time for an identifiable meter to connect,
    // as the other cases show.
    f.tick(6);
    QVERIFY(!f.window->isConnected());
    QVERIFY(!f.window->backupReady());
    // An unidentified meter leaves the router at 128 bytes of RAM and no EEPROM, so no backup is
    // made, OldSetFiles stays empty and the help picture remains.
    QCOMPARE(f.window->connectionRouter()->RAMSize(), 128);
    QCOMPARE(f.window->connectionRouter()->EEPROMSize(), 0);
    QVERIFY(QDir(f.data.path() + "/ORVO/OldSetFiles").isEmpty());
    QVERIFY(f.window->conHlp());
}

namespace {

// A copy of the shipped program folder (without its programs) whose Type258
// and MemMap5 definitions a test may replace.
void copyProgramFolder(const QString& from, const QString& to) {
    // The predicate keeps a file when it is not executable or lies under plugins/, so plug-ins are
    // copied even when marked executable while the program binaries stay behind.
    test::copyFiles(from, to, [&](const QString& rel) {
        return !QFileInfo(from + "/" + rel).isExecutable() || rel.startsWith("plugins/");
    });
}

// Reads the readable definition from the source tree, passes it through edit, and writes the
// result scrambled over the copy in the program folder, so every edit starts from the shipped text
// and never from an earlier edit.
void replaceDefinition(const QString& program, const QString& name,
                       const std::function<QByteArray(QByteArray)>& edit) {
    QFile source(qEnvironmentVariable("ORVO_SOURCE_DIR") + "/data/Definitions/" + name);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile stored(program + "/Definitions/" + name);
    QVERIFY(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file was opened with Truncate, so a shorter edited text replaces the old one completely.
    stored.write(scrambleDefinitionBytes(edit(source.readAll())));
}

} // namespace

void TestMainWindow::overrideEEPROMSize_data() {
    QTest::addColumn<int>("override");
    QTest::addColumn<int>("eepromImage");
    // Type258 is first cut to 1024 bytes; the rows show that an override of 2048 raises the EEPROM
    // image to 2048, while an override of 512 leaves the type's 1024.
    QTest::newRow("larger than the type's 1024") << 2048 << 2048;
    QTest::newRow("smaller than the type's 1024") << 512 << 1024;
}

void TestMainWindow::overrideEEPROMSize() {
    QFETCH(int, override);
    QFETCH(int, eepromImage);
    QTemporaryDir program;
    copyProgramFolder(qEnvironmentVariable("ORVO_PROGRAM_DIR"), program.path());
    // The smaller type size is what makes both override rows tell a larger override from a smaller
    // one.
    replaceDefinition(program.path(), "Type258.def", [](QByteArray text) {
        return text.replace("$EEPROMSize = 2048", "$EEPROMSize = 1024");
    });
    // The override is placed as a new first line, before the memory map's own text.
    replaceDefinition(program.path(), "MemMap5.def", [override](QByteArray text) {
        return "$OverrideEEPROMSize = " + QByteArray::number(override) + "\r\n" + text;
    });
    test::ShellFixture f(program.path());
    f.endSplash();
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    QCOMPARE(f.window->connectionRouter()->EEPROMSize(), eepromImage);
    // The image the router keeps has the same size as the EEPROMSize it reports.
    QCOMPARE(f.window->connectionRouter()->eepromImage().size(), eepromImage);
}

void TestMainWindow::firstBackupWaitsForEveryPage() {
    // A meter type whose backup covers 60 pages, more than one cycle reads.
    QTemporaryDir program;
    copyProgramFolder(qEnvironmentVariable("ORVO_PROGRAM_DIR"), program.path());
    replaceDefinition(program.path(), "Type258.def", [](QByteArray text) {
        QByteArray rows;
        // Adds rows for pages 3 to 59 after the existing &H0020 row; each row is page*16 in four
        // upper-case hex digits, so page 3 gives &H0030 and page 59 gives &H03B0.
        for (int page = 3; page < 60; ++page)
            rows +=
                "&H" + QByteArray::number(page * 16, 16).toUpper().rightJustified(4, '0') + "\n";
        return text.replace("&H0020\n", "&H0020\n" + rows);
    });
    test::ShellFixture f(program.path());
    // 60 pages of 16 bytes make 960 backed-up bytes; filling from 0x30, the first added page, with
    // a%251+1 gives values from 1 to 251, so a zero from an unread page would stand out.
    const int backedUp = 60 * 16;
    for (int a = 0x30; a < backedUp; ++a)
        f.meter->eeprom()[a] = char(a % 251 + 1); // never zero
    f.endSplash();
    f.chooseMeter(0);
    f.window->tmrConnection_Timer();
    const QString backup = f.backupPath("0012D687");
    int ticks = 0;
    // Up to six cycles; until the backup is ready no backup file may exist, the help picture stays
    // and the tabs remain hidden.
    for (; ticks < 6 && !f.window->backupReady(); ++ticks) {
        QVERIFY(!QFileInfo::exists(backup));
        QVERIFY(f.window->conHlp() && !f.window->tabForm()->isVisible());
        f.tick();
    }
    QVERIFY(f.window->backupReady());
    QVERIFY(f.window->tabForm()->isVisible());
    // Every backed-up byte is the meter's, none a zero of a page not yet read.
    PontisSetFile file;
    file.ReadSetFile(backup);
    QByteArray data(2048, '\0'), mask(2048, '\0');
    data.replace(0, backedUp, f.meter->eeprom().left(backedUp));
    mask.replace(0, backedUp, QByteArray(backedUp, '\xFF'));
    // Sections 11 and 12 are compared whole: the first 960 bytes are the meter's with a full mask,
    // and the rest of the 2048 bytes are zero in both.
    QCOMPARE(file.GetSection(11).toByteArray(), data);
    QCOMPARE(file.GetSection(12).toByteArray(), mask);
    // More than one cycle must pass, so readiness waited for the later pages and did not arrive
    // with the first cycle's partial read.
    QVERIFY2(ticks > 1, "the backup and the tabs came with the first cycle");
}

void TestMainWindow::meterListIsReadWhole() {
    // Lines are kept whole, blanks included, whatever ends them.
    QCOMPARE(frmConnect::splitMeterList("A \r\nB\rC\n\r\nD"),
             (QStringList{"A ", "B", "C", "", "D"}));
    QCOMPARE(frmConnect::splitMeterList("A\r\n"), QStringList{"A"});
    // A trailing line end yields no extra empty entry, and empty text yields no lines at all.
    QCOMPARE(frmConnect::splitMeterList(""), QStringList{});
    // A missing list: a message, an empty choice, and the dialog stays usable.
    test::ShellFixture f;
    f.endSplash();
    // The list path does not exist, so the constructor reports it through the fixture's message
    // boxes and still builds the dialog.
    frmConnect dialog(f.window.get(), f.data.filePath("missing/Meters.lst"));
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.messages.texts().front().startsWith("Couldn't read the meter list "));
    QCOMPARE(dialog.lstMeterType()->count(), 0);
    dialog.LastMeter(5); // beyond the end: nothing selected
    QCOMPARE(dialog.lstMeterType()->currentIndex(), -1);
    // With nothing selected, Connect only asks for a meter type.
    dialog.cmdConnect_Click();
    QCOMPARE(f.messages.texts().back(), "You have to chose a meter type");
}

void TestMainWindow::failedPowerModeChangeReturnsToIdle() {
    test::ShellFixture f;
    f.endSplash();
    // A single time-out falls on the first request, which is the power-mode change that starts the
    // connect.
    f.meter->scheduleFault(Fault::TimeOut, 1);
    f.chooseMeter(0);
    // The link's reason comes with the message.
    QCOMPARE(f.messages.texts(),
             QStringList{"Couldn't connect to ORVO interface\nMeter did not answer"});
    QCOMPARE(f.window->mnuConnect()->iconText(), "Connect");
    QVERIFY(f.window->mnuConnect()->isEnabled());
    QVERIFY(!f.window->mnuOpen()->isEnabled() && !f.window->mnuSave()->isEnabled());
    QVERIFY(!f.window->isConnected());
    QVERIFY(!f.window->tmrConnection()->isActive());
    QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
    // Three entries: the start line, the failed ChangePowerMode(1) with its reason, and the empty
    // element after the final line end.
    const QStringList log = f.logMessages();
    QCOMPARE(log.size(), 3);
    QVERIFY(log[1].startsWith("Couldn't ChangePowerMode(1): "));
    QCOMPARE(log[2], "");
}

void TestMainWindow::watchdogReportsALostConnection_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("meter falls silent") << int(Fault::Silent) << "Lost connection to meter";
    QTest::newRow("interface lost")
        << int(Fault::InterfaceLost) << "Lost connection to ORVO interface";
    // A queued write that keeps failing: no link flag, so the reply's text,
    // and the write still pending is named as the tabs name it.
    QTest::newRow("write fails")
        << int(Fault::WriteFail)
        << "Error: Write to meter failed\n1 setting change was not confirmed: AlarmLevel";
}

void TestMainWindow::watchdogReportsALostConnection() {
    QFETCH(int, fault);
    QFETCH(QString, message);
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    // Scheduled with -1, and cleared only by resetFaults before the reconnect at the end.
    f.meter->scheduleFault(Fault(fault), -1);
    // Only the write row queues a write, at 0x26, for the fault to refuse and for the message to
    // name.
    if (Fault(fault) == Fault::WriteFail)
        f.window->connectionRouter()->RegisterQueuedWrite(0x26, QByteArray::fromHex("0400"), false,
                                                          nullptr);
    f.tick();
    QVERIFY(f.window->tmrError()->isActive());
    // After a failed cycle the watchdog is running at 2500 ms, not the 2000 ms it has at start.
    QCOMPARE(f.window->tmrError()->interval(), 2500);
    QVERIFY(f.window->lastReply().isErrorFlagged());
    // Firing the watchdog by hand shows the message and tears the connection down: the timers
    // stop, the set file is dropped, and the menus and status go back to idle.
    f.window->tmrError_Timer();
    QCOMPARE(f.messages.texts(), QStringList{message});
    QVERIFY(!f.window->tmrUpdateMem()->isActive() && !f.window->tmrError()->isActive());
    QVERIFY(!f.window->isConnected());
    QVERIFY(!f.window->setFile());
    QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
    QCOMPARE(f.window->mnuConnect()->iconText(), "Connect");
    QVERIFY(!f.window->mnuSave()->isEnabled());
    // After a lost connection the help picture has the picture box's full height, unlike after the
    // user disconnects.
    QVERIFY(f.window->conHlp() && f.window->conHlp()->height() == f.window->pbMain()->height());
    QCOMPARE(f.window->connectionRouter()->UpdateStackCount(), 0);
    // Connecting again works once the meter answers.
    f.meter->resetFaults();
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
}

void TestMainWindow::failedCycleLogsAndPauses() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    // Five time-outs in a row: the log shows retry count 5, and the cycle aborts with no page
    // read.
    f.meter->scheduleFault(Fault::TimeOut, 5);
    f.tick();
    // A failed cycle sets the next update interval to 375 ms, three quarters of the normal 500 ms.
    QCOMPARE(f.window->tmrUpdateMem()->interval(), 375);
    QVERIFY(f.window->statusPanel(1)->text().startsWith("Error: "));
    QVERIFY(f.window->statusPanel(1)->iconFile().endsWith("err.ico"));
    const QStringList log = f.logMessages();
    QVERIFY(
        log.contains("Retry: 5 Meter did not answer simulated meter: no reply within time-out"));
    QCOMPARE(log.back(),
             "Read cycle aborted because of error(Meter did not answer). Pages Read: 0");
    // The next tick only restores the interval; the one after reads again.
    const int reads = f.requests(Kind::Read);
    f.tick();
    QCOMPARE(f.window->tmrUpdateMem()->interval(), 500);
    QCOMPARE(f.requests(Kind::Read), reads);
    f.tick();
    QVERIFY(f.requests(Kind::Read) > reads);
    QCOMPARE(f.window->statusPanel(1)->text(), "Connected");
    QVERIFY(!f.window->tmrError()->isActive());
}

// A write the meter refuses fails its cycles; it must be given up soon
// enough for the next good cycle to stop the watchdog, or the user loses the
// connection for one refused value. Time is the update timer's intervals.
void TestMainWindow::aWriteTheMeterRefusesEndsBeforeTheConnection() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    f.meter->scheduleFault(Fault::WriteFail, -1);
    // 0x26 is address 38 in decimal, the address the log line at the end names.
    f.window->connectionRouter()->RegisterQueuedWrite(0x26, QByteArray::fromHex("0400"), false,
                                                      nullptr);
    f.tick();
    QVERIFY(f.window->tmrError()->isActive());
    int elapsed = 0;
    // elapsed adds each interval before its tick, so a 375 ms pause after a failed cycle counts as
    // 375; the loop stops when the watchdog stops or once its own interval has passed.
    while (f.window->tmrError()->isActive() && elapsed < f.window->tmrError()->interval()) {
        elapsed += f.window->tmrUpdateMem()->interval();
        f.tick();
    }
    // The refused write must be dropped, and a good cycle must stop the watchdog, before 2500 ms,
    // the watchdog's interval after a failure.
    QVERIFY2(elapsed < 2500, qPrintable(QString::number(elapsed)));
    QVERIFY(!f.window->tmrError()->isActive());
    QCOMPARE(f.window->statusPanel(1)->text(), "Connected");
    QCOMPARE(f.messages.texts(), QStringList{});
    // The dropped write is logged once, and no message box is shown.
    QCOMPARE(f.logMessages().filter("Queued write to EEPROM address 38 ").size(), 1);
}

void TestMainWindow::disconnectAndReconnectPreselectsTheMeter() {
    test::ShellFixture f;
    f.endSplash();
    // connectAndIdentify(1) picks the second list entry, which the window remembers as
    // lastMeterIndex 1.
    f.connectAndIdentify(1);
    QCOMPARE(f.window->lastMeterIndex(), 1);
    // Text put into panel 2 must be cleared by the disconnect.
    f.window->SetStatusText(2, "x", "y");
    f.window->mnuConnect_Click();
    QVERIFY(!f.window->isConnected());
    QCOMPARE(f.meter->powerMode(), 0);
    QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
    QVERIFY(f.window->statusPanel(2)->text().isEmpty());
    QVERIFY(!f.window->tabForm());
    QVERIFY(f.window->conHlp());
    // The help picture is 50 twips shorter after a disconnect.
    QVERIFY(f.window->conHlp()->height() < f.window->pbMain()->height());
    QCOMPARE(f.window->connectionRouter()->UpdateStackCount(), 0);
    // Reopening the dialog preselects the remembered entry; Connect, the connection timer and one
    // cycle then complete the backup.
    f.window->mnuConnect_Click();
    QCOMPARE(f.window->connectDialog()->lstMeterType()->currentIndex(), 1);
    f.window->connectDialog()->cmdConnect_Click();
    f.window->tmrConnection_Timer();
    f.tick();
    QVERIFY(f.window->backupReady());
}

void TestMainWindow::disconnectStopsTheReadCycle_data() {
    QTest::addColumn<bool>("watchdogArmed");
    QTest::newRow("after good cycles") << false;
    QTest::newRow("watchdog armed by a failed cycle") << true;
}

void TestMainWindow::disconnectStopsTheReadCycle() {
    QFETCH(bool, watchdogArmed);
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    // The armed row leaves a pending watchdog from a silent meter, so the disconnect must stop
    // that timer too.
    if (watchdogArmed) {
        f.meter->scheduleFault(Fault::Silent, -1);
        f.tick();
        QVERIFY(f.window->tmrError()->isActive());
    }
    f.window->mnuConnect_Click();
    f.meter->resetFaults(); // the meter would answer if it were asked
    const std::size_t requests = f.meter->requests().size();
    // Seconds go by: each timer still running fires as the event loop would.
    for (int round = 0; round < 6; ++round) {
        f.meter->advance(500);
        if (f.window->tmrUpdateMem()->isActive())
            f.window->tmrUpdateMem_Timer();
        if (f.window->tmrError()->isActive())
            f.window->tmrError_Timer();
        if (f.window->tmrConnection()->isActive())
            f.window->tmrConnection_Timer();
    }
    // Six rounds of 500 ms, three seconds in all, send no request to the meter and show no
    // message, so every timer stopped with the disconnect.
    QCOMPARE(f.meter->requests().size(), requests);
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
    QCOMPARE(f.window->mnuConnect()->iconText(), "Connect");
}

void TestMainWindow::connectDialogGuards() {
    test::ShellFixture f;
    f.endSplash();
    f.window->mnuConnect_Click();
    frmConnect* dialog = f.window->connectDialog();
    // While the dialog is open the main window is disabled and only the dialog takes input.
    QVERIFY(!f.window->isEnabled());
    QVERIFY(dialog->isEnabled());
    QCOMPARE(dialog->windowTitle(), "Connect to Meter");
    QCOMPARE(dialog->names(), (QStringList{"ZentorZ2", "ZentorZ2Lite"}));
    QCOMPARE(dialog->lstMeterType()->currentIndex(), -1); // nothing at the first connect
    dialog->cmdConnect_Click();
    // Connect with no choice only complains; the dialog stays open.
    QCOMPARE(f.messages.texts(), QStringList{"You have to chose a meter type"});
    QVERIFY(dialog->isVisible());
    // Cancel enables the window again without connecting.
    dialog->CancelButton_Click();
    QVERIFY(f.window->isEnabled());
    QVERIFY(!f.window->isConnected());
    QCOMPARE(f.window->mnuConnect()->iconText(), "Connect");
}

void TestMainWindow::shutDownOrder() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    // Clearing the earlier requests leaves only what the shutdown itself sends.
    f.meter->clearRequests();
    f.window->KillApplication();
    // Power mode 0, then nothing more reaches the meter.
    QCOMPARE(f.meter->requests().size(), size_t(1));
    QCOMPARE(f.meter->requests().front().kind, Kind::PowerMode);
    QCOMPARE(f.meter->powerMode(), 0);
    QVERIFY(!f.window->tmrUpdateMem()->isActive() && !f.window->tmrError()->isActive());
    // After the kill, at least one of the plug-in handler and the tab form is gone.
    QVERIFY(f.window->pluginHandler() == nullptr || f.window->tabForm() == nullptr);
    // mid(1) skips the start line; the disconnect entry comes before the close.
    QCOMPARE(f.logMessages().mid(1),
             (QStringList{Connected, "Disconnected from meter 0012D687 as the program closes",
                          "Closed applcation", ""}));
}

void TestMainWindow::corruptPluginListClosesTheProgram() {
    test::ShellFixture f;
    QFile list(f.data.path() + "/ORVO/ZAV_plugins.xml");
    QVERIFY(list.open(QIODevice::WriteOnly));
    // The plug-in list is written scrambled like the definitions, but its XML stops inside open
    // elements.
    list.write(scrambleDefinitionBytes("<MeterPlugins>\r\n<Plugin>\r\n"));
    list.close();
    f.endSplash();
    // The Connected line in the log shows the list is read only after the meter is identified; the
    // corrupt list then ends the whole program through the normal shutdown, power mode 0 included.
    f.connectAndIdentify();
    QCOMPARE(f.messages.texts(),
             QStringList{"The function specification file is corrupt. Please reinstall the "
                         "application or contact support."});
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.meter->powerMode(), 0);
    QCOMPARE(f.logMessages().mid(1),
             (QStringList{Connected, "Disconnected from meter 0012D687 as the program closes",
                          "Closed applcation", ""}));
}

void TestMainWindow::runsWithoutALogWhenItCannotBeCreated_data() {
    QTest::addColumn<QString>("blocker"); // a folder or file that stands in the way
    QTest::addColumn<bool>("blockFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("a folder where the log should be")
        << "ORVO/main.log" << true << "Couldn't create the log %1/ORVO/main.log: ";
    QTest::newRow("a file where the data folder should be")
        << "ORVO" << false << "Couldn't create the data folder %1/ORVO/OldSetFiles: ";
}

void TestMainWindow::runsWithoutALogWhenItCannotBeCreated() {
    QFETCH(QString, blocker);
    QFETCH(bool, blockFolder);
    QFETCH(QString, message);
    test::ShellFixture f;
    // The fixture's window is destroyed first, then the data folder is rebuilt with the blocker in
    // place before a new window starts.
    f.window.reset();
    QDir(f.data.path()).removeRecursively();
    QVERIFY(QDir().mkpath(f.data.path()));
    if (blockFolder) {
        // A folder named main.log takes the place where the log file would be created.
        QVERIFY(QDir(f.data.path()).mkpath(blocker));
    } else {
        // Opening for writing creates a plain file named ORVO, which keeps the data folder's
        // subfolders from being made.
        QFile file(f.data.path() + "/" + blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    f.window = std::make_unique<mdiMain>();
    QVERIFY(!f.window->DoLog());
    QVERIFY(f.messages.shown.isEmpty()); // nothing while the splash shows
    f.endSplash();
    // The fourth status panel tells the user that this run has no log.
    QCOMPARE(f.window->statusPanel(4)->text(), "No log");
    // Said once, with the path and the reason.
    QCOMPARE(f.messages.texts().size(), 1);
    QVERIFY2(f.messages.texts().front().startsWith(message.arg(f.data.path())),
             qPrintable(f.messages.texts().front()));
    // Longer than the fixed start, so a reason follows the path.
    QVERIFY(f.messages.texts().front().size() > message.arg(f.data.path()).size());
    // The new window's link is given a transport over the fixture's meter; connecting then works
    // without a log.
    f.window->connectionRouter()->link()->setTransport(
        std::make_unique<SimulatorTransport>(f.meter));
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
}

void TestMainWindow::connectDialogClosesOnEveryPath_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("connecting");
    // Only Connect over a working link leaves the window connecting; a failed link and each way of
    // closing leave it idle.
    QTest::newRow("Connect") << "connect" << true;
    QTest::newRow("Connect, the link fails") << "fail" << false;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Esc") << "escape" << false;
    QTest::newRow("close box") << "close" << false;
}

void TestMainWindow::connectDialogClosesOnEveryPath() {
    QFETCH(QString, way);
    QFETCH(bool, connecting);
    test::ShellFixture f;
    f.endSplash();
    f.window->mnuConnect_Click();
    // QPointer turns null if the dialog is deleted, so the checks below accept a dialog that is
    // either hidden or gone.
    QPointer<frmConnect> dialog = f.window->connectDialog();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(!f.window->isEnabled());
    dialog->lstMeterType()->setCurrentIndex(0);
    if (way == "fail")
        f.meter->scheduleFault(Fault::TimeOut, 1);
    if (way == "connect" || way == "fail")
        QTest::mouseClick(dialog->cmdConnect(), Qt::LeftButton);
    else if (way == "cancel")
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    else if (way == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();
    QVERIFY(!dialog || !dialog->isVisible());
    QVERIFY(f.window->isEnabled());
    QCOMPARE(f.window->isConnected(), connecting);
    QCOMPARE(f.window->mnuConnect()->iconText(), connecting ? "Disconnect" : "Connect");
    QCOMPARE(f.window->mnuConnect()->isEnabled(), !connecting);
    // A closed dialog neither connects again nor cancels the connection.
    const int wakes = f.requests(Kind::PowerMode);
    if (dialog) {
        dialog->cmdConnect_Click();
        dialog->CancelButton_Click();
    }
    QCOMPARE(f.requests(Kind::PowerMode), wakes);
    QCOMPARE(f.window->isConnected(), connecting);
    if (connecting) {
        // Finishing the connect afterwards shows the leftover dialog calls did not disturb it.
        f.window->tmrConnection_Timer();
        f.tick(2);
        QVERIFY(f.window->backupReady());
        QCOMPARE(f.window->statusPanel(1)->text(), "Connected");
    }
}

void TestMainWindow::timersEndWithTheirConnection() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    // A failed cycle arms the watchdog; the user disconnects before it fires.
    f.meter->scheduleFault(Fault::Silent, -1);
    f.tick();
    QVERIFY(f.window->tmrError()->isActive());
    f.meter->resetFaults();
    f.window->mnuConnect_Click();
    QVERIFY(!f.window->tmrError()->isActive());
    QVERIFY(!f.window->tmrConnection()->isActive());
    QVERIFY(!f.window->tmrUpdateMem()->isActive());
    // Connecting again: the old failure is not reported about the new meter.
    f.chooseMeter(0);
    // 2700 ms of real event loop outlasts the 2500 ms watchdog interval the failed cycle set, yet
    // stays under the 3000 ms connection timer, which is checked still active just below.
    QTest::qWait(2700);
    QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.texts().join(" | ")));
    QVERIFY(f.window->isConnected());
    QVERIFY(f.window->setFile());
    QVERIFY(f.window->tmrConnection()->isActive());
    f.window->tmrConnection_Timer();
    f.tick(); // the failed tick's pause belonged to the old connection
    QCOMPARE(f.window->statusPanel(1)->text(), "Connected");
    // Up to four more cycles for the new backup.
    for (int i = 0; i < 4 && !f.window->backupReady(); ++i)
        f.tick();
    QVERIFY(f.window->backupReady());
    QVERIFY(f.window->tabForm() && f.window->tabForm()->isVisible());
    QVERIFY(f.window->mnuSave()->isEnabled());
}

void TestMainWindow::brokenDescriptionReturnsToIdle_data() {
    QTest::addColumn<QString>("file"); // the definition file to break
    QTest::addColumn<QString>("from"); // text replaced; empty: the file and its standard go
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("named"); // the file the message names
    QTest::newRow("Meter: power mode not a number") << "MeterZentorZ2.def"
                                                    << "$PowerMode = 1"
                                                    << "$PowerMode = one"
                                                    << "MeterZentorZ2.def";
    QTest::newRow("Type: RAM size not a number") << "Type258.def"
                                                 << "$RAMSize = 256"
                                                 << "$RAMSize = big"
                                                 << "Type258.def";
    QTest::newRow("Type: EEPROM size not a number") << "Type258.def"
                                                    << "$EEPROMSize = 2048"
                                                    << "$EEPROMSize = &Hxyz"
                                                    << "Type258.def";
    QTest::newRow("Type: zero RAM size") << "Type258.def"
                                         << "$RAMSize = 256"
                                         << "$RAMSize = 0"
                                         << "Type258.def";
    // The override goes in as a new line before the header comment, and the rest of that comment
    // line stays after its #.
    QTest::newRow("MemMap: EEPROM size beyond a two-byte address")
        << "MemMap5.def"
        << "# Memory map 5 "
        << "$OverrideEEPROMSize = &H7FFFFFFF\r\n# "
        << "MemMap5.def";
    QTest::newRow("Type: negative RAM size") << "Type258.def"
                                             << "$RAMSize = 256"
                                             << "$RAMSize = -256"
                                             << "Type258.def";
    QTest::newRow("MemMap: an address no 16-bit meter has") << "MemMap5.def"
                                                            << "CO2Value\t&H0010"
                                                            << "CO2Value\t&HFFFFFFFF"
                                                            << "MemMap5.def";
    // With from empty, the case deletes both file and named, so the message must name TypeStd.def,
    // the standard file that is gone as well.
    QTest::newRow("Type and its standard file missing") << "Type258.def"
                                                        << ""
                                                        << ""
                                                        << "TypeStd.def";
}

void TestMainWindow::brokenDescriptionReturnsToIdle() {
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, named);
    QTemporaryDir program;
    copyProgramFolder(qEnvironmentVariable("ORVO_PROGRAM_DIR"), program.path());
    test::ShellFixture f(program.path()); // the demo meter reads the intact files
    if (from.isEmpty()) {
        QVERIFY(QFile::remove(program.path() + "/Definitions/" + file));
        QVERIFY(QFile::remove(program.path() + "/Definitions/" + named));
    } else {
        bool found = false;
        // found records whether the shipped text contained from, so a changed shipped file fails
        // the case instead of passing untouched.
        replaceDefinition(program.path(), file, [&](QByteArray text) {
            found = text.contains(from.toUtf8());
            return text.replace(from.toUtf8(), to.toUtf8());
        });
        QVERIFY2(found, "the shipped file changed");
    }
    f.endSplash();
    f.chooseMeter(0);
    // Some breaks stop the connect before the connection timer runs; otherwise the timer is fired
    // and up to three cycles try to load the description.
    if (f.window->tmrConnection()->isActive()) {
        f.window->tmrConnection_Timer();
        for (int i = 0; i < 3 && f.window->tmrUpdateMem()->isActive(); ++i)
            f.tick();
    }
    const QString prefix =
        "Couldn't load the meter description: " + program.path() + "/Definitions/" + named + ": ";
    // The last message names the broken file with a non-empty reason, and the same text ends the
    // log.
    QVERIFY(!f.messages.shown.isEmpty());
    const QString shown = f.messages.texts().back();
    QVERIFY2(shown.startsWith(prefix) && shown.size() > prefix.size(), qPrintable(shown));
    QCOMPARE(f.logMessages().back(), shown);
    // Idle again: only Connect is usable, and it works.
    QVERIFY(!f.window->isConnected());
    QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
    QCOMPARE(f.window->mnuConnect()->iconText(), "Connect");
    QVERIFY(f.window->mnuConnect()->isEnabled());
    QVERIFY(!f.window->mnuSave()->isEnabled() && !f.window->mnuOpen()->isEnabled() &&
            !f.window->mnuRestore()->isEnabled());
    QVERIFY(!f.window->tmrUpdateMem()->isActive() && !f.window->tmrConnection()->isActive() &&
            !f.window->tmrError()->isActive());
    QVERIFY(f.window->conHlp() && f.window->conHlp()->isVisible());
    f.window->mnuConnect_Click();
    QVERIFY(f.window->connectDialog() && f.window->connectDialog()->isVisible());
}

// The meter's own Type file cut mid-line (a copy that stopped) or longer
// than the format allows: Connect stops with the file and the reason, and
// neither the standard file nor a backup made from the damaged description
// stands in for it.
void TestMainWindow::aDamagedTypeFileIsRefused_data() {
    QTest::addColumn<int>("keep");       // bytes of the file kept; 0: all
    QTest::addColumn<int>("emptyLines"); // added at its end
    QTest::addColumn<QString>("reason");
    // The expected reason requires that keeping 335 bytes of the shipped file ends inside a line.
    QTest::newRow("cut mid-line") << 335 << 0 << " is cut short: its last line has no line end";
    // 32768 line ends added after the intact file's own lines push it past the 32768-line limit
    // the reason names.
    QTest::newRow("over 32768 lines") << 0 << 32768 << " has more than 32768 lines";
}

void TestMainWindow::aDamagedTypeFileIsRefused() {
    QFETCH(int, keep);
    QFETCH(int, emptyLines);
    QFETCH(QString, reason);
    QTemporaryDir program;
    copyProgramFolder(qEnvironmentVariable("ORVO_PROGRAM_DIR"), program.path());
    test::ShellFixture f(program.path());
    replaceDefinition(program.path(), "Type258.def", [&](QByteArray text) {
        return (keep > 0 ? text.left(keep) : text) + QByteArray(emptyLines, '\n');
    });
    f.endSplash();
    f.chooseMeter(0);
    f.window->tmrConnection_Timer();
    for (int i = 0; i < 3 && f.window->tmrUpdateMem()->isActive(); ++i)
        f.tick();
    const QString shown = "Couldn't load the meter description: " + program.path() +
                          "/Definitions/Type258.def" + reason;
    QCOMPARE(f.messages.texts(), QStringList{shown});
    QCOMPARE(f.logMessages().back(), shown);
    QVERIFY(!f.window->isConnected());
    QCOMPARE(f.window->statusPanel(1)->text(), "Disconnected");
    QVERIFY(!f.window->tmrUpdateMem()->isActive());
    // No backup is made from the damaged description.
    QVERIFY(QDir(f.data.path() + "/ORVO/OldSetFiles").isEmpty());
}

void TestMainWindow::menusAndWindowFrame() {
    test::ShellFixture f;
    f.endSplash();
    QVERIFY(!f.window->statusBar()->isSizeGripEnabled());
    auto* file = f.window->findChild<QMenu*>("mnuFile");
    QVERIFY(file);
    QCOMPARE(file->title(), "&File");
    QCOMPARE(f.window->findChild<QMenu*>("mnuHelp")->title(), "&Help");
    // Every command has its mnemonic, none twice in a menu.
    for (const QMenu* menu : f.window->findChildren<QMenu*>()) {
        QSet<QChar> mnemonics;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // The character after the first & is the mnemonic; letters compare lowercased, so F
            // and f count as the same.
            const qsizetype amp = action->text().indexOf('&');
            QVERIFY2(amp >= 0, qPrintable(action->text()));
            QVERIFY2(!mnemonics.contains(action->text().at(amp + 1).toLower()),
                     qPrintable(action->text()));
            mnemonics.insert(action->text().at(amp + 1).toLower());
        }
    }
    QCOMPARE(f.window->mnaExit()->shortcut(), QKeySequence("Ctrl+Q"));
    QCOMPARE(f.window->mnuSave()->shortcut(), QKeySequence("Ctrl+S"));
    QVERIFY(!f.window->windowIcon().isNull());
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Alt+F opens File and C then triggers Connect, so the mnemonics work from the keyboard.
    QTest::keyClick(f.window.get(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(file->isVisible());
    QTest::keyClick(file, Qt::Key_C); // Connect
    QTRY_VERIFY(f.window->connectDialog() && f.window->connectDialog()->isVisible());
    f.window->connectDialog()->CancelButton_Click();
    // Ctrl+Q ends the program like File > Exit.
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!f.window->isVisible());
    // The close entry is second from last, before the empty element after the final line end.
    QCOMPARE(f.logMessages().value(f.logMessages().size() - 2), "Closed applcation");
}

// Every change to a meter and every connection event is one line of the log,
// naming the file, the meter and what was written, or why not.
void TestMainWindow::theLogNamesEveryChangeToAMeter() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    f.tick(2);
    const QString saved = f.data.filePath("meter.set");
    // The fake file dialog returns these paths in turn: the first to Save, the second to Open.
    f.desktop.paths = {saved, saved};
    f.window->mnuSave_Click();
    // Opening a set file while connected writes it into the meter, which the log records as an
    // upload.
    f.window->mnuOpen_Click();
    f.settle();
    const QString foreign = f.data.filePath("foreign.set");
    QByteArray text = test::readFile(saved);
    // Editing one byte of the first row makes the file belong to another meter type, as the
    // expected log line says.
    text.replace("0000: FF FF FF FF FF FF FF FF FF FF FF FF 00 01 02 05",
                 "0000: FF FF FF FF FF FF FF FF FF FF FF FF 00 01 03 05");
    // The text is cut at its ---SHA256 marker, and the expected log line shows the refusal is
    // about the meter type.
    text.truncate(text.indexOf("---SHA256"));
    QVERIFY(test::writeFile(foreign, text));
    f.desktop.paths = {foreign};
    f.window->mnuOpen_Click();
    f.settle();
    // The queued Yes answers the restore's confirmation box.
    f.messages.answers.push_back(platform::MessageResult::Yes);
    f.window->mnuRestore_Click();
    f.settle();
    f.window->mnuConnect_Click(); // disconnect
    f.connectAndIdentify();
    // A silent meter and the watchdog fired by hand produce the Lost line.
    f.meter->scheduleFault(Fault::Silent, -1);
    f.tick();
    f.window->tmrError_Timer();

    const QString backup = f.backupPath("0012D687");
    const QStringList lines =
        f.logMessages().filter(QRegularExpression("^(Connected|Setfile|Backup|Disconnected|Lost)"));
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], Connected);
    QCOMPARE(lines[1], "Setfile \"" + saved + "\" saved from meter 0012D687: 10 bytes of settings");
    QCOMPARE(lines[2], "Setfile \"" + saved + "\" uploaded into meter 0012D687: 10 bytes written");
    QCOMPARE(lines[3], "Setfile \"" + foreign +
                           "\" not uploaded into meter 0012D687: The SetFile isn't from this "
                           "type of meter.");
    QVERIFY2(QRegularExpression("^Backup \"" + QRegularExpression::escape(backup) +
                                "\" restored into meter 0012D687: [1-9][0-9]* bytes written$")
                 .match(lines[4])
                 .hasMatch(),
             qPrintable(lines[4]));
    QCOMPARE(lines[5], "Disconnected from meter 0012D687");
    QCOMPARE(lines[6], Connected);
    QVERIFY2(
        lines[7].startsWith("Lost the connection to meter 0012D687: Lost connection to meter ("),
        qPrintable(lines[7]));
}

void TestMainWindow::theMeterTypeChosenLastIsChosenInTheNextRun() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify(1);
    // restart opens a new window on the same data; its lastMeterIndex is -1, yet the dialog
    // preselects the second entry, so the choice was kept outside the window.
    f.restart();
    QCOMPARE(f.window->lastMeterIndex(), -1);
    f.window->mnuConnect_Click();
    QCOMPARE(f.window->connectDialog()->lstMeterType()->currentIndex(), 1);
    QCOMPARE(f.window->connectDialog()->lstMeterType()->currentText(), "ZentorZ2Lite");
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"

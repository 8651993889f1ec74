/*
 * Drives the main window's set-file, restore, help and about commands against a simulated meter
 * through test::ShellFixture. Each test checks what the command leaves behind: the messages shown,
 * the file dialogs requested, the meter's requests and its EEPROM bytes. Each test builds its own
 * fixture, and most end the splash and connect and identify the meter before clicking menu
 * entries, calling settle() or tick() before reading results. File dialogs take their answers from
 * f.desktop.paths and message boxes from f.messages.answers, so a test queues an answer before the
 * click that asks. The two helpers read what a plug-in frame shows and build set files from the
 * meter's current EEPROM.
 */
#include "meter_description/definition_scrambler.h"
#include "meter_description/meter.h"
#include "platform/late_binding.h"
#include "platform/program_version.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/plugin_handler.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file_text.h"
#include "shell/frm_about.h"
#include "shell/help_window.h"
#include "shell_fixture.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>

using namespace orvo;
using Kind = SimulatedMeter::Request::Kind;

namespace {

// Pairs the description and the pattern with a pipe; the Save dialog must receive it unchanged,
// and firstSuffix reads "set" from this same form at the end of the file.
const QString Filter = "Norvane Zentor Setfile (*.set)|*.set";

// What the plug-in whose frame bears the caption shows.
QString shown(const test::ShellFixture& f, const QString& caption) {
    // Only frames named freValue are searched, and the first whose title matches wins. The tab
    // form must already exist, so this is called only after connecting and ticking.
    for (const QGroupBox* frame : f.window->tabForm()->findChildren<QGroupBox*>("freValue"))
        if (frame->title() == caption)
            return frame->findChild<QLabel*>("lblValue")->text();
    // The returned text names the caption, so a failed QCOMPARE shows which plug-in was missing
    // rather than a wrong value.
    return "no plug-in " + caption;
}

// A set file of the meter's EEPROM as it is now, with the given bytes set
// and marked: the rest of the file marks nothing.
QString setFile(const test::ShellFixture& f, const QString& name,
                const QList<QPair<int, QByteArray>>& bytes) {
    // Data starts as the live EEPROM and the mask as all zeros, so an upload of the file writes
    // only the bytes listed and leaves every other address alone.
    SetFileImage image{f.meter->eeprom(), QByteArray(f.meter->eeprom().size(), '\0')};
    // For {{0x26, 05DC}}, data bytes 0x26 and 0x27 become 05 and DC, and the mask bytes at the
    // same two addresses become FF.
    for (const auto& [address, values] : bytes) {
        image.data.replace(address, values.size(), values);
        image.mask.replace(address, values.size(), QByteArray(values.size(), '\xFF'));
    }
    const QString path = f.data.filePath(name);
    test::writeFile(path, setFileText(image));
    return path;
}

// 0x05DC is 1500, which the alarm plug-in shows as "1500 ppm"; the meter's own value is 1000.
const QByteArray Alarm1500 = QByteArray::fromHex("05DC");

} // namespace

class TestSetFileCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveThenUploadTheSameFile();
    void fileOfAnotherTypeIsRefused();
    void restoreBringsTheBackupBack();
    void restoreAnsweredNoReadsNothing();
    void restoreWithoutABackupSaysSo();
    void valuesReadOnceShowWhatTheMeterNowHolds();
    void aClampedByteIsNamed();
    void anotherMetersBackupKeepsThisMetersIdentity();
    void saveWithNothingMarkedSaysSo();
    void cancelledDialogsDoNothing();
    void helpIndexOpensTheHelpPage();
    void helpWithoutABrowserOpensTheHelpWindow();
    void aboutListsThePluginKinds();
    void aboutClosesLikeADialog_data();
    void aboutClosesLikeADialog();
    void dialogsOpenWhereTheUserWorks();
    void pluginsAskTheProgramsFileDialog();
};

void TestSetFileCommands::saveThenUploadTheSameFile() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    f.tick(2);
    // Two settings handed to the save list, as a plug-in does through its
    // handler: 0020..0021 and 0022..0023, one run of four bytes.
    clsMeter* meter = f.window->meter();
    for (const char* name : {"CalibrationTarget", "MeasurementPeriod"})
        f.window->pluginHandler()->AddToSaveList(meter->CheckCompatibility(name));
    const QString path = f.data.filePath("meter.set");
    f.desktop.paths.push_back(path);
    f.window->mnuSave_Click();
    // With exactly one path queued, exactly one dialog is expected; its fields are checked as they
    // were passed, and the flags only as a whole number.
    QCOMPARE(f.desktop.dialogs.size(), 1);
    const FileDialogRequest save = f.desktop.dialogs.front();
    QCOMPARE(save.kind, FileDialogRequest::Kind::Save);
    QCOMPARE(save.title, "Create Setfile");
    QCOMPARE(save.filter, Filter);
    QCOMPARE(save.filterIndex, 1);
    QCOMPARE(save.flags, 4108);
    // The header line ends in CRLF; only the start of the file is checked here, not the bytes
    // saved.
    QVERIFY(test::readFile(path).startsWith("---SETFILEX4703---\r\n"));
    QVERIFY(f.messages.shown.isEmpty());

    // The snapshot is taken before the upload: writing the saved values back must leave the EEPROM
    // unchanged.
    const QByteArray eeprom = f.meter->eeprom();
    // Cleared so that the request count below covers the upload alone and not the connect or the
    // save.
    f.meter->clearRequests();
    f.desktop.paths.push_back(path);
    f.window->mnuOpen_Click();
    f.settle();
    QCOMPARE(f.desktop.dialogs.back().title, "Open Setfile");
    QCOMPARE(f.desktop.dialogs.back().kind, FileDialogRequest::Kind::Open);
    QCOMPARE(f.messages.texts(), QStringList{"Setfile \"" + path + "\" uploaded"});
    QCOMPARE(f.meter->eeprom(), eeprom);
    // The saved settings are written back in one request.
    QCOMPARE(f.requests(Kind::Write), 1);
    QCOMPARE(f.meter->requests().front().kind, Kind::Write);
    QCOMPARE(f.meter->requests().front().address, 0x20);
    // The shipped setting plug-ins mark 0020..0029 too: one run of ten bytes.
    QCOMPARE(f.meter->requests().front().length, 10);
}

void TestSetFileCommands::fileOfAnotherTypeIsRefused() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    const QString path = f.data.filePath("meter.set");
    f.desktop.paths.push_back(path);
    f.window->mnuSave_Click();
    f.messages.shown.clear(); // the file holds no settings: said, and not looked at here
    // The same file for type 259: the type bytes 12 to 15 of the first data
    // row, without the integrity line (as a file written by hand).
    QList<QByteArray> lines = test::readFile(path).split('\n');
    for (QByteArray& line : lines)
        if (line.startsWith("0000: "))
            line.replace(6 + 12 * 3, 11, "00 01 03 05");
    // The integrity line is dropped so the edited bytes are not refused as a changed file; the
    // refusal checked below is the type's.
    lines.removeIf([](const QByteArray& l) { return l.startsWith("---SHA256"); });
    QVERIFY(test::writeFile(path, lines.join('\n')));
    // 0BB8 differs from what the file holds, so an upload that wrote anything would show up at
    // 0x20.
    f.meter->poke(false, 0x20, QByteArray::fromHex("0BB8"));
    f.meter->clearRequests();
    f.desktop.paths.push_back(path);
    f.window->mnuOpen_Click();
    f.settle();
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY2(f.messages.texts().front().startsWith("Couldn't upload setfile: "),
             qPrintable(f.messages.texts().front()));
    QCOMPARE(f.requests(Kind::Write), 0);
    // The poked value is still in place, so the refused file wrote nothing.
    QCOMPARE(f.meter->eeprom().mid(0x20, 2), QByteArray::fromHex("0BB8"));
}

void TestSetFileCommands::restoreBringsTheBackupBack() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    // Only the first 48 bytes are compared; the poke below falls inside them.
    const QByteArray original = f.meter->eeprom().left(48);
    f.meter->poke(false, 0x20, QByteArray::fromHex("0BB80005"));
    // The answer is queued before the click, since the question comes from inside
    // mnuRestore_Click.
    f.messages.answers.push_back(platform::MessageResult::Yes);
    f.window->mnuRestore_Click();
    f.settle();
    QCOMPARE(f.messages.shown.size(), 2);
    QCOMPARE(f.messages.shown[0].text, "Do you really want to restore to the factory settings?");
    QCOMPARE(f.messages.shown[0].title, "Factory Settings Restore");
    QCOMPARE(f.messages.shown[0].buttons, platform::MessageButtons::YesNo);
    // What came back: this meter's backup, and when it was made.
    const QString made =
        QFileInfo(f.backupPath("0012D687")).lastModified().toString("yyyy-MM-dd HH:mm");
    QCOMPARE(f.messages.shown[1].text,
             "Settings restored from the backup of 0012D687 made " + made);
    QCOMPARE(f.meter->eeprom().left(48), original);
}

void TestSetFileCommands::restoreAnsweredNoReadsNothing() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    f.meter->clearRequests();
    f.window->mnuRestore_Click(); // the recorder answers No
    f.settle();
    // Only the question is shown; No stops before any error or success message.
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.meter->requests().empty());
}

void TestSetFileCommands::restoreWithoutABackupSaysSo() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    // remove returning true shows that connecting left a backup for this serial number.
    QVERIFY(QFile::remove(f.backupPath("0012D687")));
    f.meter->clearRequests();
    f.messages.answers.push_back(platform::MessageResult::Yes);
    f.window->mnuRestore_Click();
    f.settle();
    // The question, then the error, with no write sent.
    QCOMPARE(f.messages.shown.size(), 2);
    QVERIFY2(f.messages.texts().back().startsWith("Couldn't restore setfile: "),
             qPrintable(f.messages.texts().back()));
    QCOMPARE(f.requests(Kind::Write), 0);
}

// The alarm level is read once: only the read-back after a write shows the
// new value, at the cycle the command runs.
void TestSetFileCommands::valuesReadOnceShowWhatTheMeterNowHolds() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    f.tick(2);
    // Before the upload the plug-in shows the meter's own value of 1000.
    QCOMPARE(shown(f, "Alarm level"), "1000 ppm");
    const QString path = setFile(f, "alarm.set", {{0x26, Alarm1500}});
    f.desktop.paths.push_back(path);
    f.window->mnuOpen_Click();
    f.settle();
    QCOMPARE(f.messages.texts(), QStringList{"Setfile \"" + path + "\" uploaded"});
    QCOMPARE(f.meter->eeprom().mid(0x26, 2), Alarm1500);
    // The upload's read-back brings the new value onto the tab at once, with no tick needed.
    QCOMPARE(shown(f, "Alarm level"), "1500 ppm");

    f.messages.answers.push_back(platform::MessageResult::Yes);
    f.window->mnuRestore_Click();
    f.settle();
    QVERIFY(f.messages.texts().back().startsWith(
        "Settings restored from the backup of 0012D687 made "));
    // The restore's read-back shows the backup's 1000 straight away.
    QCOMPARE(shown(f, "Alarm level"), "1000 ppm");
    f.tick();
    // A further tick reads nothing new, so the shown value is still the restore's.
    QCOMPARE(shown(f, "Alarm level"), "1000 ppm");
}

void TestSetFileCommands::aClampedByteIsNamed() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    f.tick(2);
    // From here the meter keeps 03 at 0x26 where 05 is written, as the message below reports.
    f.meter->limitByte(false, 0x26, 0x03);
    const QString path = setFile(f, "alarm.set", {{0x26, Alarm1500}});
    f.desktop.paths.push_back(path);
    f.window->mnuOpen_Click();
    f.settle();
    QCOMPARE(f.messages.texts(),
             QStringList{"Couldn't verify setfile: address 0x0026 holds 03 instead of 05"});
    // 0x03DC is 3 * 256 + 220 = 988: the high byte the meter kept with the low byte written.
    QCOMPARE(shown(f, "Alarm level"), "988 ppm"); // 03 DC: what the meter took
}

// Meter A's backup uploaded into this meter (B): everything but the serial
// number is written, and B's backup stays B's over a reconnect.
void TestSetFileCommands::anotherMetersBackupKeepsThisMetersIdentity() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    f.tick(2);
    const QByteArray backupOfB = test::readFile(f.backupPath("0012D687"));
    QVERIFY(!backupOfB.isEmpty());
    PontisSetFile b;
    b.ReadSetFile(f.backupPath("0012D687"));
    // Sections 11 and 12 are the file's data and mask, so A starts as B's backup with B's marks.
    SetFileImage a{*b.section(11), *b.section(12)};
    // Bytes 8 to 11 hold the serial number, the bytes the upload keeps from the meter, as the
    // message and the EEPROM check below show.
    a.data.replace(8, 4, QByteArray::fromHex("00AABBCC"));
    a.data.replace(0x26, 2, Alarm1500);
    const QString path = f.data.filePath("00AABBCC.set");
    test::writeFile(path, setFileText(a));
    f.desktop.paths.push_back(path);
    f.window->mnuOpen_Click();
    f.settle();
    QCOMPARE(f.messages.texts(),
             QStringList{"Setfile \"" + path +
                         "\" uploaded; the meter's serial number 0012D687 was kept"});
    // The meter still reports B's serial number, while the alarm level from A's file did arrive.
    QCOMPARE(f.meter->eeprom().mid(8, 4), QByteArray::fromHex("0012D687"));
    QCOMPARE(f.meter->eeprom().mid(0x26, 2), Alarm1500);
    QCOMPARE(shown(f, "Alarm level"), "1500 ppm");

    f.window->mnuConnect_Click(); // disconnect
    f.connectAndIdentify();
    QVERIFY(f.window->backupReady());
    QCOMPARE(test::readFile(f.backupPath("0012D687")), backupOfB);
    QVERIFY(!QFile::exists(f.backupPath("00AABBCC")));
}

void TestSetFileCommands::saveWithNothingMarkedSaysSo() {
    test::ShellFixture f;
    // A list of read-only values: no plug-in marks anything for saving.
    QDir(f.data.path()).mkpath("ORVO");
    // The definitions are written in the scrambled form the program reads; the single plug-in is a
    // read-only value with no setting for Save to collect.
    QVERIFY(test::writeFile(f.data.filePath("ORVO/ZAV_plugins.xml"),
                            scrambleDefinitionBytes("<MeterPlugins>\r\n<Plugin>\r\n"
                                                    "<Name>CO2</Name>\r\n"
                                                    "<File>Tessel.clsValue</File>\r\n"
                                                    "<Tab>Measurement</Tab>\r\n"
                                                    "<XCoord>100</XCoord>\r\n"
                                                    "<YCoord>100</YCoord>\r\n"
                                                    "<Height>1050</Height>\r\n"
                                                    "<Width>5400</Width>\r\n"
                                                    "<AddressName>CO2</AddressName>\r\n"
                                                    "</Plugin>\r\n</MeterPlugins>\r\n")));
    f.endSplash();
    f.connectAndIdentify();
    const QString path = f.data.filePath("bare.set");
    f.desktop.paths.push_back(path);
    f.window->mnuSave_Click();
    QCOMPARE(
        f.messages.texts(),
        QStringList{"The set file holds no settings: no value on the tabs is marked for saving"});
    PontisSetFile file;
    file.ReadSetFile(path);
    // Even with no settings the file is written and sealed, and the message only reports the fact.
    QVERIFY(file.sealed());
    // Bytes 12 to 15 of section 11 are the type bytes the test above replaces with another type's.
    QCOMPARE(file.section(11)->mid(12, 4), QByteArray::fromHex("00010205"));
}

void TestSetFileCommands::cancelledDialogsDoNothing() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    f.meter->clearRequests();
    // No path is queued, so both the Save and the Open dialogs come back cancelled.
    f.window->mnuSave_Click();
    f.window->mnuOpen_Click();
    f.settle();
    QCOMPARE(f.desktop.dialogs.size(), 2);
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(f.meter->requests().empty());
    // Neither command left a .set file in the data folder.
    QCOMPARE(QDir(f.data.path()).entryList(QStringList{"*.set"}, QDir::Files).size(), 0);
}

void TestSetFileCommands::helpIndexOpensTheHelpPage() {
    test::ShellFixture f;
    f.endSplash();
    f.window->mnuIndex_Click();
    QCOMPARE(f.desktop.opened.size(), 1);
    const QString page = f.desktop.opened.front().toLocalFile();
    // Canonical paths are compared so that relative segments or links in either path do not cause
    // a mismatch.
    QCOMPARE(QFileInfo(page).canonicalFilePath(),
             QFileInfo(f.program + "/help/index.html").canonicalFilePath());
    QVERIFY(test::readFile(page).contains("inkoppling.jpg"));
}

void TestSetFileCommands::helpWithoutABrowserOpensTheHelpWindow() {
    test::ShellFixture f;
    f.endSplash();
    // The desktop now refuses to open links; the attempt is still recorded, and the program falls
    // back to its own help window.
    f.desktop.opens = false;
    f.window->mnuIndex_Click();
    QCOMPARE(f.desktop.opened.size(), 1);
    QVERIFY(f.messages.shown.isEmpty());
    HelpWindow* help = f.window->helpWindow();
    QVERIFY(help && help->isVisible());
    QTextBrowser* browser = help->txtHelp();
    // As wide as the connection picture needs: nothing scrolls sideways.
    QTRY_COMPARE(browser->horizontalScrollBar()->maximum(), 0);
    QVERIFY(browser->toPlainText().contains("Connecting a meter"));
    // A link inside the help is followed there; one outside goes to the desktop.
    QVERIFY(QMetaObject::invokeMethod(browser, "anchorClicked", Q_ARG(QUrl, QUrl("#backups"))));
    QCOMPARE(browser->source().fragment(), "backups");
    // The count is unchanged: the fragment link stayed inside the help window.
    QCOMPARE(f.desktop.opened.size(), 1);
    QVERIFY(QMetaObject::invokeMethod(browser, "anchorClicked",
                                      Q_ARG(QUrl, QUrl("http://example.org/x"))));
    QCOMPARE(f.desktop.opened.size(), 2);
    QVERIFY(browser->toPlainText().contains("Connecting a meter"));
    // F1 and a second Index show the same window.
    QCOMPARE(f.window->mnuIndex()->shortcut(), QKeySequence(Qt::Key_F1));
    f.window->mnuIndex()->trigger();
    QCOMPARE(f.window->helpWindow(), help);
    // The third open means that each Index tries the desktop first and the existing window is
    // reused.
    QCOMPARE(f.desktop.opened.size(), 3);
}

void TestSetFileCommands::aboutListsThePluginKinds() {
    test::ShellFixture f;
    f.endSplash();
    struct Shown {
        QStringList lines;
        bool mainDisabled, aboutEnabled, mainEnabledAfter;
        QString title;
    };
    // The about box is read while it is open, then closed, and the main window's state is taken
    // again after the close.
    const auto versions = [&] {
        f.window->mnuAbout_Click();
        frmAbout* about = f.window->aboutBox();
        Shown shown{about->versionLines(), !f.window->isEnabled(), about->isEnabled(), false,
                    about->windowTitle()};
        about->close();
        shown.mainEnabledAfter = f.window->isEnabled();
        return shown;
    };
    const Shown first = versions();
    QVERIFY(first.mainDisabled && first.aboutEnabled && first.mainEnabledAfter);
    QCOMPARE(first.title, "About Norvane Development Kit for Norvane Zentor");
    const QStringList none{"Needs to be connected to see plugin versions"};
    QCOMPARE(first.lines, none);
    f.connectAndIdentify();
    // Each line is a plug-in kind, two tabs, and its date.
    const QStringList kinds{"Tessel\t\t2009-02-24", "Stylus\t\t2026-12-13", "Kymo\t\t2026-12-13"};
    QCOMPARE(versions().lines, kinds);
    f.window->mnuConnect_Click(); // disconnect: the last connection's kinds stay
    // After disconnecting, the list from the last connection is still shown rather than the "needs
    // to be connected" line.
    QCOMPARE(versions().lines, kinds);
}

void TestSetFileCommands::aboutClosesLikeADialog_data() {
    QTest::addColumn<int>("key"); // 0: the Close button
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Close") << 0;
}

void TestSetFileCommands::aboutClosesLikeADialog() {
    QFETCH(int, key);
    test::ShellFixture f;
    f.endSplash();
    f.window->mnuAbout_Click();
    // QPointer becomes null if the box is deleted on close, which the checks below allow for.
    QPointer<frmAbout> about = f.window->aboutBox();
    QVERIFY(about->isVisible());
    QVERIFY(!f.window->isEnabled());
    // The program's version beside the product's date.
    QVERIFY2(about->Label1()->text().contains("ORVO " + platform::programVersion() + ","),
             qPrintable(about->Label1()->text()));
    QVERIFY(about->Label1()->text().contains("(2009-08-04)"));
    if (key)
        QTest::keyClick(about->lstVersion(), Qt::Key(key)); // where the focus is
    else
        about->cmdClose()->click();
    // Either the box is deleted or it is hidden; both count as closed.
    QVERIFY(!about || !about->isVisible());
    QVERIFY(!f.window->aboutBox());
    QVERIFY(f.window->isEnabled());
}

// Set files are opened and saved where the user keeps them: at first the
// documents folder, then the folder chosen last, also in a later run; never
// the program folder, which the user may not write to once installed.
void TestSetFileCommands::dialogsOpenWhereTheUserWorks() {
    test::ShellFixture f;
    f.endSplash();
    // The folder passed with the most recent dialog request.
    const auto folder = [&f] { return f.desktop.dialogs.back().folder; };
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    f.window->mnuSave_Click(); // cancelled
    QVERIFY(folder() != f.program && QFileInfo(folder()).isDir());
    // The documents folder when it exists, otherwise the home folder.
    QCOMPARE(folder(), QFileInfo(documents).isDir() ? documents : QDir::homePath());
    const QString start = folder();

    const QString work = f.data.filePath("bench");
    f.desktop.paths.push_back(work + "/meter.set");
    QVERIFY(QDir().mkpath(work));
    f.window->mnuSave_Click(); // not connected: no file, but the folder is the user's choice
    f.window->mnuOpen_Click();
    f.settle();
    QCOMPARE(folder(), work);
    // The restart shows that the chosen folder survives into a later run.
    f.restart();
    f.window->mnuOpen_Click();
    f.settle();
    QCOMPARE(folder(), work);
    QVERIFY(QDir(work).removeRecursively()); // a folder that has gone
    f.window->mnuSave_Click();
    // Once the remembered folder is gone, the dialog falls back to the starting folder.
    QCOMPARE(folder(), start);
}

// A plug-in's file dialog is the program's, through the handler by name; a
// name typed without an ending is saved with the filter's.
void TestSetFileCommands::pluginsAskTheProgramsFileDialog() {
    test::ShellFixture f;
    f.endSplash();
    const QString folder = f.data.path();
    // The handler is called by name through platform::invoke; the asserts below show that -1 asks
    // for a Save dialog and 0 for an Open dialog.
    const auto ask = [&f, &folder](short save, const QString& filter) {
        return platform::invoke(f.window->pluginHandler(), "FileDialog",
                                {save, "Export the chart", filter, folder})
            .toString();
    };
    f.desktop.paths.push_back(folder + "/chart.png");
    // The chosen path comes back as a string, as typed.
    QCOMPARE(ask(-1, "PNG images (*.png)|*.png"), folder + "/chart.png");
    const FileDialogRequest saved = f.desktop.dialogs.back();
    QCOMPARE(saved.kind, FileDialogRequest::Kind::Save);
    QCOMPARE(saved.title, "Export the chart");
    QCOMPARE(saved.filter, "PNG images (*.png)|*.png");
    QCOMPARE(saved.folder, folder);
    // With no path queued the dialog is cancelled and the call returns an empty string.
    QCOMPARE(ask(0, "CSV files (*.csv)|*.csv"), QString()); // cancelled
    QCOMPARE(f.desktop.dialogs.back().kind, FileDialogRequest::Kind::Open);
    QCOMPARE(firstSuffix(saved.filter), "png");
    QCOMPARE(firstSuffix("Norvane Zentor Setfile (*.set)|*.set"), "set");
    QCOMPARE(firstSuffix("Text (*.txt;*.log)|*.txt;*.log"), "txt");
    // A "*.*" pattern has no ending of its own, so the result is empty; for several patterns the
    // first one's ending is used.
    QCOMPARE(firstSuffix("All files|*.*"), QString());
}

QTEST_MAIN(TestSetFileCommands)
#include "test_setfile_commands.moc"

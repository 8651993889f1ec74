#include "meter_description/meter.h"
#include "plugin_host/plugin_handler.h"
#include "shell/frm_about.h"
#include "shell_fixture.h"
#include "support/files.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>

using namespace orvo;
using Kind = SimulatedMeter::Request::Kind;

namespace {

const QString Filter = "Norvane Zentor Setfile (*.set)|*.set";

} // namespace

class TestSetFileCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveThenUploadTheSameFile();
    void fileOfAnotherTypeIsRefused();
    void restoreBringsTheBackupBack();
    void restoreAnsweredNoReadsNothing();
    void restoreWithoutABackupSaysSo();
    void cancelledDialogsDoNothing();
    void helpIndexOpensTheHelpPage();
    void aboutListsThePluginKinds();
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
    QCOMPARE(f.desktop.dialogs.size(), 1);
    const FileDialogRequest save = f.desktop.dialogs.front();
    QCOMPARE(save.kind, FileDialogRequest::Kind::Save);
    QCOMPARE(save.title, "Create Setfile");
    QCOMPARE(save.filter, Filter);
    QCOMPARE(save.filterIndex, 1);
    QCOMPARE(save.flags, 4108);
    QVERIFY(test::readFile(path).startsWith("---SETFILEX4703---\r\n"));
    QVERIFY(f.messages.shown.isEmpty());

    const QByteArray eeprom = f.meter->eeprom();
    f.meter->clearRequests();
    f.desktop.paths.push_back(path);
    f.window->mnuOpen_Click();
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
    // The same file for type 259: the type bytes 12 to 15 of the first data
    // row, without the integrity line (as a file written by hand).
    QList<QByteArray> lines = test::readFile(path).split('\n');
    for (QByteArray& line : lines)
        if (line.startsWith("0000: "))
            line.replace(6 + 12 * 3, 11, "00 01 03 05");
    lines.removeIf([](const QByteArray& l) { return l.startsWith("---SHA256"); });
    QVERIFY(test::writeFile(path, lines.join('\n')));
    f.meter->poke(false, 0x20, QByteArray::fromHex("0BB8"));
    f.meter->clearRequests();
    f.desktop.paths.push_back(path);
    f.window->mnuOpen_Click();
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY2(f.messages.texts().front().startsWith("Couldn't upload setfile: "),
             qPrintable(f.messages.texts().front()));
    QCOMPARE(f.requests(Kind::Write), 0);
    QCOMPARE(f.meter->eeprom().mid(0x20, 2), QByteArray::fromHex("0BB8"));
}

void TestSetFileCommands::restoreBringsTheBackupBack() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    const QByteArray original = f.meter->eeprom().left(48);
    f.meter->poke(false, 0x20, QByteArray::fromHex("0BB80005"));
    f.messages.answers.push_back(platform::MessageResult::Yes);
    f.window->mnuRestore_Click();
    QCOMPARE(f.messages.shown.size(), 2);
    QCOMPARE(f.messages.shown[0].text, "Do you really want to restore to the factory settings?");
    QCOMPARE(f.messages.shown[0].title, "Factory Settings Restore");
    QCOMPARE(f.messages.shown[0].buttons, platform::MessageButtons::YesNo);
    QCOMPARE(f.messages.shown[1].text, "Factory Settings Restored");
    QCOMPARE(f.meter->eeprom().left(48), original);
}

void TestSetFileCommands::restoreAnsweredNoReadsNothing() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    f.meter->clearRequests();
    f.window->mnuRestore_Click(); // the recorder answers No
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.meter->requests().empty());
}

void TestSetFileCommands::restoreWithoutABackupSaysSo() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    QVERIFY(QFile::remove(f.backupPath("0012D687")));
    f.meter->clearRequests();
    f.messages.answers.push_back(platform::MessageResult::Yes);
    f.window->mnuRestore_Click();
    QCOMPARE(f.messages.shown.size(), 2);
    QVERIFY2(f.messages.texts().back().startsWith("Couldn't restore setfile: "),
             qPrintable(f.messages.texts().back()));
    QCOMPARE(f.requests(Kind::Write), 0);
}

void TestSetFileCommands::cancelledDialogsDoNothing() {
    test::ShellFixture f;
    f.endSplash();
    f.connectAndIdentify();
    f.meter->clearRequests();
    f.window->mnuSave_Click();
    f.window->mnuOpen_Click();
    QCOMPARE(f.desktop.dialogs.size(), 2);
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(f.meter->requests().empty());
    QCOMPARE(QDir(f.data.path()).entryList(QStringList{"*.set"}, QDir::Files).size(), 0);
}

void TestSetFileCommands::helpIndexOpensTheHelpPage() {
    test::ShellFixture f;
    f.endSplash();
    f.window->mnuIndex_Click();
    QCOMPARE(f.desktop.opened.size(), 1);
    const QString page = f.desktop.opened.front().toLocalFile();
    QCOMPARE(QFileInfo(page).canonicalFilePath(),
             QFileInfo(f.program + "/help/index.html").canonicalFilePath());
    QVERIFY(test::readFile(page).contains("inkoppling.jpg"));
}

void TestSetFileCommands::aboutListsThePluginKinds() {
    test::ShellFixture f;
    f.endSplash();
    struct Shown {
        QStringList lines;
        bool mainDisabled, aboutEnabled, mainEnabledAfter;
        QString title;
    };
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
    const QStringList kinds{"Tessel\t\t2009-02-24", "Stylus\t\t2026-12-13"};
    QCOMPARE(versions().lines, kinds);
    f.window->mnuConnect_Click(); // disconnect: the last connection's kinds stay
    QCOMPARE(versions().lines, kinds);
}

QTEST_MAIN(TestSetFileCommands)
#include "test_setfile_commands.moc"

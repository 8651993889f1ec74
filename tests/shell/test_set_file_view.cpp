// File > Open Setfile: the tabs over a set file with no meter connected.
#include "plugin_host/frm_tabs.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file_document.h"
#include "shell_fixture.h"
#include "support/files.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace orvo;
using platform::MessageResult;

namespace {

// What the plug-in whose frame bears the caption shows.
QString shown(const test::ShellFixture& f, const QString& caption) {
    if (!f.window->tabForm())
        return "no tabs";
    for (const QGroupBox* frame : f.window->tabForm()->findChildren<QGroupBox*>())
        if (frame->title() == caption)
            return frame->findChild<QLabel*>("lblValue")->text();
    return "no plug-in " + caption;
}

// Types a value into a setting plug-in and presses Write.
void edit(const test::ShellFixture& f, const QString& caption, const QString& value) {
    for (QGroupBox* frame : f.window->tabForm()->findChildren<QGroupBox*>())
        if (frame->title() == caption) {
            auto* field = frame->findChild<QLineEdit*>("txtValue");
            field->setText(value);
            field->setModified(true);
            frame->findChild<QPushButton*>("cmdWrite")->click();
            return;
        }
    QFAIL(qPrintable("no setting " + caption));
}

struct Sections {
    QByteArray data;
    QByteArray mask;
};

Sections read(const QString& path) {
    PontisSetFile file;
    file.ReadSetFile(path);
    return {*file.section(11), *file.section(12)};
}

} // namespace

class TestSetFileView : public QObject {
    Q_OBJECT

    // A set file saved from the simulated meter through the window's own
    // Save Setfile; the window is disconnected again.
    QString savedFromMeter(test::ShellFixture& f) {
        f.endSplash();
        f.connectAndIdentify();
        f.tick(2);
        const QString path = f.data.filePath("bench.set");
        f.desktop.paths.push_back(path);
        f.window->mnuSave_Click();
        f.window->mnuConnect_Click(); // disconnects
        return path;
    }
    void open(test::ShellFixture& f, const QString& path) {
        f.desktop.paths.push_back(path);
        f.window->mnuOpenSetfile_Click();
        if (f.window->openSetFile())
            ticks(f, 2);
    }
    // Update ticks; a file needs no time to pass.
    static void ticks(test::ShellFixture& f, int n) {
        for (int i = 0; i < n; ++i)
            f.window->tmrUpdateMem_Timer();
    }

private Q_SLOTS:
    void theTabsShowTheFile();
    void anEditAndSaveChangeExactlyThoseBytes();
    void badFilesOpenNothing_data();
    void badFilesOpenNothing();
    void connectEndsTheFileAskingAboutChanges();
    void openOnlyWithoutAMeter();
};

// EEPROM values as the meter had them; live readings and bytes the file
// does not hold as absent ("-"), never as numbers.
void TestSetFileView::theTabsShowTheFile() {
    test::ShellFixture f;
    const QString path = savedFromMeter(f);
    open(f, path);
    QVERIFY(f.window->openSetFile());
    QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.texts().join('\n')));
    QCOMPARE(f.window->windowTitle(),
             QStringLiteral("Norvane Development Kit - bench.set - no meter connected"));
    QCOMPARE(shown(f, "Calibration target"), QStringLiteral("400 ppm"));
    QCOMPARE(shown(f, "Alarm level"), QStringLiteral("1000 ppm"));
    QCOMPARE(shown(f, "Alarm enabled"), QStringLiteral("Alarm enabled"));
    QCOMPARE(shown(f, "CO2 concentration"), QStringLiteral("-"));
    QCOMPARE(shown(f, "Temperature"), QStringLiteral("-"));
    QCOMPARE(shown(f, "Serial number"), QStringLiteral("-")); // Save leaves it out
    QVERIFY(f.window->mnuSave()->isEnabled());
    QVERIFY(!f.window->mnuOpen()->isEnabled());
    QVERIFY(!f.window->mnuRestore()->isEnabled());
    QVERIFY(f.window->mnuCloseSetfile()->isEnabled());
}

// A setting typed on the Settings tab changes the file's image; Save Setfile
// over the same file (after Yes) writes exactly those bytes, marked.
void TestSetFileView::anEditAndSaveChangeExactlyThoseBytes() {
    test::ShellFixture f;
    const QString path = savedFromMeter(f);
    const Sections before = read(path);
    open(f, path);
    edit(f, "Alarm level", "1200");
    ticks(f, 3); // written into the image, read back, shown
    QCOMPARE(shown(f, "Alarm level"), QStringLiteral("1200 ppm"));
    QVERIFY(f.window->openSetFile()->modified());
    QVERIFY(f.window->windowTitle().contains("bench.set (changed)"));
    QCOMPARE(f.meter->eeprom().mid(0x26, 2), QByteArray::fromHex("03E8")); // no meter touched

    f.desktop.paths.push_back(path);
    f.messages.answers.push_back(MessageResult::Yes);
    f.window->mnuSave_Click();
    QCOMPARE(f.messages.texts(),
             QStringList{"Replace the set file " + path + " with the values shown?"});
    QVERIFY(!f.window->openSetFile()->modified());
    const Sections after = read(path);
    Sections expected = before;
    expected.data.replace(0x26, 2, QByteArray::fromHex("04B0"));
    QCOMPARE(after.data.toHex(' '), expected.data.toHex(' '));
    QCOMPARE(after.mask.toHex(' '), expected.mask.toHex(' '));

    // Answered No: nothing written.
    edit(f, "Alarm level", "1300");
    ticks(f, 3);
    f.desktop.paths.push_back(path);
    f.window->mnuSave_Click();
    QCOMPARE(read(path).data.mid(0x26, 2), QByteArray::fromHex("04B0"));
    // Another file: no question, and the view is that file's from now on.
    const QString other = f.data.filePath("other.set");
    f.desktop.paths.push_back(other);
    f.window->mnuSave_Click();
    QCOMPARE(read(other).data.mid(0x26, 2), QByteArray::fromHex("0514"));
    QCOMPARE(f.window->openSetFile()->path(), other);
}

void TestSetFileView::badFilesOpenNothing_data() {
    QTest::addColumn<QByteArray>("from"); // bytes of the saved file replaced
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("message"); // after "Couldn't open setfile: " and the path
    QTest::newRow("tampered") << QByteArray("0020: 01 90") << QByteArray("0020: 01 91")
                              << ": Invalid set file, line 273: the file was changed after it "
                                 "was written: the integrity line does not match (delete that "
                                 "line to accept the change)";
    QTest::newRow("unknown type") << QByteArray("---SHA256") << QByteArray("") << "";
    QTest::newRow("2 MiB + 1") << QByteArray() << QByteArray()
                               << " is larger than 2 MiB: not a set file";
}

void TestSetFileView::badFilesOpenNothing() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, message);
    test::ShellFixture f;
    const QString saved = savedFromMeter(f);
    QByteArray text = test::readFile(saved);
    if (from.isEmpty()) {
        text = QByteArray(2 * 1024 * 1024 + 1, ' ');
    } else if (from == "---SHA256") { // unsealed, of type 265
        text = text.left(text.indexOf(from));
        text.replace("00 01 02 05 ", "00 01 09 05 ");
        message = " is for meter type 265, memory map 5, which the program has no description "
                  "for (no Definitions/Type265.def)";
    } else {
        text.replace(from, to);
    }
    const QString path = f.data.filePath("bad.set");
    QVERIFY(test::writeFile(path, text));
    const QString title = f.window->windowTitle();
    f.messages.shown.clear();
    open(f, path);
    QCOMPARE(f.messages.texts(), QStringList{"Couldn't open setfile: " + path + message});
    QVERIFY(!f.window->openSetFile());
    QVERIFY(!f.window->tabForm());
    QCOMPARE(f.window->windowTitle(), title);
    QVERIFY(f.window->mnuOpenSetfile()->isEnabled());
}

// Connect while the file has changes: asked; No drops them and the connect
// goes on.
void TestSetFileView::connectEndsTheFileAskingAboutChanges() {
    test::ShellFixture f;
    const QString path = savedFromMeter(f);
    const QByteArray original = test::readFile(path);
    open(f, path);
    edit(f, "Calibration target", "450");
    f.messages.shown.clear();
    f.window->mnuConnect_Click(); // the edit is written into the image first
    QCOMPARE(f.messages.texts(),
             QStringList{"The set file " + path + " has changes that are not saved. Save them?"});
    QVERIFY(!f.window->openSetFile());
    QVERIFY(!f.window->tabForm());
    QVERIFY(f.window->connectDialog() && f.window->connectDialog()->isVisible());
    QCOMPARE(test::readFile(path), original);
    QVERIFY(!f.window->windowTitle().contains("bench.set"));

    // Close Setfile with Yes saves to the same file.
    f.window->connectDialog()->close();
    f.window->Connected(false);
    open(f, path);
    edit(f, "Calibration target", "450");
    f.messages.answers.push_back(MessageResult::Yes);
    f.window->mnuCloseSetfile_Click();
    QVERIFY(!f.window->openSetFile());
    QCOMPARE(read(path).data.mid(0x20, 2), QByteArray::fromHex("01C2"));
}

void TestSetFileView::openOnlyWithoutAMeter() {
    test::ShellFixture f;
    f.endSplash();
    QVERIFY(f.window->mnuOpenSetfile()->isEnabled());
    QVERIFY(!f.window->mnuCloseSetfile()->isEnabled());
    f.connectAndIdentify();
    QVERIFY(!f.window->mnuOpenSetfile()->isEnabled());
    const QString path = f.data.filePath("x.set");
    f.desktop.paths.push_back(path);
    f.window->mnuOpenSetfile_Click(); // a shortcut that gets through does nothing
    QVERIFY(f.desktop.dialogs.isEmpty());
    QVERIFY(!f.window->openSetFile());
}

QTEST_MAIN(TestSetFileView)
#include "test_set_file_view.moc"

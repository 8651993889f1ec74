// Every message box bears the icon a desktop shows for its kind, also where
// the program asked for none.
#include "support/message_recorder.h"

#include <QTest>

using namespace orvo;
using platform::MessageButtons;
using platform::MessageIcon;

// Calls platform::showMessage with a recorder that captures each box, and checks which icon each
// text ends up with.
class TestMessageBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messagesGetTheirStandardIcon_data();
    void messagesGetTheirStandardIcon();
};

void TestMessageBox::messagesGetTheirStandardIcon_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("question");
    QTest::addColumn<int>("asked"); // the icon the program asked for
    QTest::addColumn<int>("icon");
    // Every row but the last asks for MessageIcon::None, so the icon has to be chosen from the
    // buttons and the words.
    const int none = int(MessageIcon::None);
    // A YesNo box gets the question icon; the other rows use Ok and are told apart only by their
    // text.
    QTest::newRow("a question") << "Do you really want to restore to the factory settings?" << true
                                << none << int(MessageIcon::Question);
    QTest::newRow("a failure") << "Couldn't upload setfile: no such file" << false << none
                               << int(MessageIcon::Critical);
    QTest::newRow("a lost connection")
        << "Lost connection to meter" << false << none << int(MessageIcon::Critical);
    // Even the bare prefix "Error: " with nothing after it counts as a failure.
    QTest::newRow("a reply's error") << "Error: " << false << none << int(MessageIcon::Critical);
    QTest::newRow("the update check")
        << "Check for update failed: refused" << false << none << int(MessageIcon::Critical);
    QTest::newRow("something to mend")
        << "You have to chose a meter type" << false << none << int(MessageIcon::Warning);
    QTest::newRow("news") << "You have the current version" << false << none
                          << int(MessageIcon::Information);
    // An icon the caller names is kept as asked, whatever the text says.
    QTest::newRow("an icon asked for") << "Warning!\r\nThis meter is a prototype." << false
                                       << int(MessageIcon::Warning) << int(MessageIcon::Warning);
}

void TestMessageBox::messagesGetTheirStandardIcon() {
    QFETCH(QString, text);
    QFETCH(bool, question);
    QFETCH(int, asked);
    QFETCH(int, icon);
    test::MessageRecorder recorder;
    platform::showMessage(text, platform::defaultMessageTitle(),
                          question ? MessageButtons::YesNo : MessageButtons::Ok,
                          MessageIcon(asked));
    // Exactly one box per call: this fails if showMessage shows none or several.
    QCOMPARE(recorder.shown.size(), 1);
    QCOMPARE(int(recorder.shown.front().icon), icon);
}

QTEST_GUILESS_MAIN(TestMessageBox)
#include "test_message_box.moc"

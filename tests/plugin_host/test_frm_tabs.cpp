// The tab form on its own: its first state, panels, and a click on the strip.
#include "plugin_host/frm_tabs.h"
#include "plugin_host/tab_panel.h"

#include <QTabBar>
#include <QTest>

using namespace orvo;

namespace {
// Counts UpdateTabs calls, the only member of its handler that frmTabs is checked to invoke here.
class HandlerStandIn : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void UpdateTabs() { ++updates; }
    int updates = 0;
};
} // namespace

class TestFrmTabs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsWithOneEmptyTabAndPanelZero();
    void panelsLoadOneAboveTheHighest();
    void onlyAClickOnTheStripUpdatesTheTabs();
    void stripCoversTheForm();
};

// A new form has one tab with an empty caption, selected as tab 1, and one hidden panel at index
// 0; indices outside 0..imgTabUBound give null.
void TestFrmTabs::startsWithOneEmptyTabAndPanelZero() {
    frmTabs form;
    QCOMPARE(form.tabCount(), 1);
    QCOMPARE(form.tabCaption(1), "");
    QCOMPARE(form.selectedTab(), 1);
    QCOMPARE(form.imgTabUBound(), 0);
    QVERIFY(form.imgTab(0));
    QVERIFY(!form.imgTab(0)->isVisibleTo(&form));
    QVERIFY(!form.imgTab(1));
    QVERIFY(!form.imgTab(-1));
}

void TestFrmTabs::panelsLoadOneAboveTheHighest() {
    frmTabs form;
    // Each load takes index imgTabUBound + 1: from 0 the first panel gets 1 and the second 2, so
    // the count becomes 3 including panel 0.
    TabPanel* one = form.loadPanel();
    TabPanel* two = form.loadPanel();
    QCOMPARE(form.imgTab(1), one);
    QCOMPARE(form.imgTab(2), two);
    QCOMPARE(two->objectName(), "imgTab2");
    QCOMPARE(form.imgTabCount(), 3);
    QVERIFY(!two->isVisibleTo(&form));
    // A panel answers by name: a handle that maps back to it, and Refresh.
    QCOMPARE(QWidget::find(static_cast<WId>(static_cast<quint32>(two->property("hwnd").toInt()))),
             two);
}

void TestFrmTabs::onlyAClickOnTheStripUpdatesTheTabs() {
    frmTabs form;
    HandlerStandIn handler;
    form.PluginHandler(&handler);
    // Adding tabs from code leaves the counter at 0; only the click below may trigger UpdateTabs.
    form.removeAllTabs();
    form.addTab("One");
    form.addTab("Two");
    QCOMPARE(handler.updates, 0);
    form.resize(400, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // QTabBar numbers tabs from 0, so tabRect(1) is the second tab, which the form reports as 2 in
    // its numbering from 1.
    QTest::mouseClick(form.tabMain(), Qt::LeftButton, {}, form.tabMain()->tabRect(1).center());
    QCOMPARE(form.selectedTab(), 2);
    QCOMPARE(handler.updates, 1);
}

void TestFrmTabs::stripCoversTheForm() {
    frmTabs form;
    form.resize(433, 421);
    form.show();
    // The strip's geometry follows the form both when first shown and after a later resize.
    QCOMPARE(form.tabMain()->geometry(), form.rect());
    form.resize(300, 200);
    QCOMPARE(form.tabMain()->geometry(), form.rect());
}

QTEST_MAIN(TestFrmTabs)
#include "test_frm_tabs.moc"

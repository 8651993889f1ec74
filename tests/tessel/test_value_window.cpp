// Tessel's window: its design, placement inside a host panel, and unloading.
#include "tessel_fixture.h"

#include "platform/error.h"
#include "platform/gui/twips.h"

#include <QGroupBox>
#include <QLibrary>
#include <QScreen>
#include <QTest>

using namespace orvo;
using namespace orvo::test;
using platform::twipsToPixels;

namespace {

// A panel as the host hands it over: a widget with hwnd and Refresh.
class Panel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qint32 hwnd READ hwnd)
public:
    // hwnd narrows the native window id to 32 bits, the form the plug-in reads through the hwnd
    // property; Refresh only counts its calls, so a test can check that one Draw asks the panel to
    // repaint exactly once.
    qint32 hwnd() { return static_cast<qint32>(winId()); }
    Q_INVOKABLE void Refresh() { ++refreshed; }
    int refreshed = 0;
};

// A panel that is no widget: the plug-in finds the window by its handle.
class HandleOnlyPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint32 hwnd MEMBER handle)
public:
    Q_INVOKABLE void Refresh() { ++refreshed; }
    // The test sets handle to another widget's winId, so the plug-in has nothing but this number
    // to find the window it draws into.
    qint32 handle = 0;
    int refreshed = 0;
};

// Each of the four values is converted on its own, so an expected width is twipsToPixels(w) and
// not a difference of rounded corners; 1440 twips make one inch, which windowAsDesigned pins to
// the screen's logical resolution before comparing any geometry.
QRect twipsRect(int x, int y, int w, int h) {
    return {twipsToPixels(x), twipsToPixels(y), twipsToPixels(w), twipsToPixels(h)};
}

} // namespace

class TestValueWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowAsDesigned();
    void drawMakesTheWindowAChildOfThePanel();
    void widerPluginWidensItsLabel();
    void drawFindsAPanelByItsHandle();
    void drawWithoutAPanelRaises();
    void killUnloadsTheWindow();
    void canUnloadOnlyWithoutLiveObjects();
};

void TestValueWindow::windowAsDesigned() {
    // One inch at the screen's logical resolution.
    QCOMPARE(twipsToPixels(1440), qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
    // Before any Draw the window already exists, hidden and unparented, with the designed frame
    // and label found by object name.
    TesselFixture t;
    QWidget* window = t.window();
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    auto* frame = window->findChild<QGroupBox*>("freValue");
    auto* label = window->findChild<QLabel*>("lblValue");
    QVERIFY(frame && label);
    QCOMPARE(frame->title(), "Value");
    QCOMPARE(label->text(), "-");
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().pointSize(), 24);
    // Only the size is compared here, since the position is set later by Draw from X and Y.
    QCOMPARE(window->size(), twipsRect(0, 0, 4245, 1050).size());
    QCOMPARE(frame->geometry(), twipsRect(120, 0, 3975, 975));
    QCOMPARE(label->geometry(), twipsRect(120, 240, 3735, 615));
    // Setting PluginName retitles the frame while the window is still undrawn.
    t.put("PluginName", "CO2 concentration");
    QCOMPARE(frame->title(), "CO2 concentration");
}

void TestValueWindow::drawMakesTheWindowAChildOfThePanel() {
    TesselFixture t;
    Panel panel;
    panel.resize(600, 400);
    panel.show();
    // X, Y, Width and Height are put as short values in twips; after Draw the window's geometry
    // must equal twipsRect(150, 300, 4245, 1050) in pixels inside the panel.
    t.put("X", short(150));
    t.put("Y", short(300));
    t.put("Width", short(4245));
    t.put("Height", short(1050));
    t.call("Draw", {platform::fromObject(&panel)});
    QWidget* window = t.window();
    QCOMPARE(window->parentWidget(), &panel);
    QVERIFY(!window->isWindow()); // no caption or border of its own
    QCOMPARE(window->geometry(), twipsRect(150, 300, 4245, 1050));
    QCOMPARE(panel.refreshed, 1);
    QVERIFY(window->isVisible());
}

void TestValueWindow::widerPluginWidensItsLabel() {
    TesselFixture t;
    Panel panel;
    panel.resize(800, 400);
    panel.show();
    t.put("Width", short(6000));
    t.put("Height", short(1050));
    t.call("Draw", {platform::fromObject(&panel)});
    QWidget* window = t.window();
    auto* frame = window->findChild<QGroupBox*>("freValue");
    auto* label = window->findChild<QLabel*>("lblValue");
    QVERIFY(frame && label);
    // Width 6000 twips is wider than the designed 4245, so the frame and label must grow with the
    // window.
    QCOMPARE(window->width(), twipsRect(0, 0, 6000, 0).width());
    // The design margins stay: 270 twips beside the frame, 240 inside it.
    QCOMPARE(frame->width(), window->width() - twipsRect(0, 0, 270, 0).width());
    // Worked through: the frame is twipsToPixels(6000) minus twipsToPixels(270) wide, and the
    // label is that width minus twipsToPixels(240), each value rounded on its own.
    QCOMPARE(label->width(), frame->width() - twipsRect(0, 0, 240, 0).width());
}

void TestValueWindow::drawFindsAPanelByItsHandle() {
    TesselFixture t;
    QWidget widget;
    widget.show();
    HandleOnlyPanel panel;
    // winId makes the widget native, so the number handed over names a real window.
    panel.handle = static_cast<qint32>(widget.winId());
    t.call("Draw", {platform::fromObject(&panel)});
    QCOMPARE(t.window()->parentWidget(), &widget);
    QCOMPARE(panel.refreshed, 1);

    HandleOnlyPanel stale; // a handle that names no window
    stale.handle = 0x7FFFFFF0;
    // A fresh fixture, so the failed Draw is checked on a window no earlier Draw has parented;
    // after the throw it stays without a parent.
    TesselFixture other;
    QVERIFY_THROWS_EXCEPTION(Error, other.call("Draw", {platform::fromObject(&stale)}));
    QVERIFY(!other.window()->parentWidget());
}

void TestValueWindow::drawWithoutAPanelRaises() {
    TesselFixture t;
    // A null object and a QObject without hwnd or Refresh both raise Error instead of drawing.
    QVERIFY_THROWS_EXCEPTION(Error, t.call("Draw", {platform::fromObject(nullptr)}));
    QObject noPanel;
    QVERIFY_THROWS_EXCEPTION(Error, t.call("Draw", {platform::fromObject(&noPanel)}));
}

void TestValueWindow::killUnloadsTheWindow() {
    TesselFixture t;
    Panel panel;
    t.call("Draw", {platform::fromObject(&panel)});
    // The QPointer turns null only when the widget is deleted, so this shows that Kill destroys
    // the window and does not merely hide it.
    QPointer<QWidget> window = t.window();
    t.call("Kill");
    QVERIFY(window.isNull());
    QVERIFY(!t.window());
    // Updates after the window is gone change nothing and raise nothing.
    t.meter.add("CO2")->columns = {{"Unit", ""}, {"Hex", "0"},  {"Update", "0"},
                                   {"Add", "0"}, {"Mult", "1"}, {"Div", "1"}};
    t.setMeterSpec();
    // The test passes if setMeterSpec and showBytes return without throwing once no window exists.
    t.showBytes("\x01");
    // The panel goes with the window drawn into it, the plug-in survives it.
    TesselFixture drawn;
    // The panel is on the heap so it can be deleted while the plug-in is alive; deleting a QWidget
    // deletes its children, the drawn window among them, after which KillMe must still run.
    auto* host = new Panel;
    drawn.call("Draw", {platform::fromObject(host)});
    delete host;
    QVERIFY(!drawn.window());
    drawn.call("KillMe");
}

void TestValueWindow::canUnloadOnlyWithoutLiveObjects() {
    QLibrary library(TESSEL_LIBRARY_PATH);
    QVERIFY(library.load());
    // resolve returns null when the library exports no such symbol, so the QVERIFY stands before
    // the first call.
    auto canUnload = reinterpret_cast<long (*)()>(library.resolve("DllCanUnloadNow"));
    QVERIFY(canUnload);
    QCOMPARE(canUnload(), 0L);
    {
        // While a fixture lives the export answers 1, and 0 again once the scope has ended it.
        TesselFixture t;
        QCOMPARE(canUnload(), 1L);
    }
    QCOMPARE(canUnload(), 0L);
}

QTEST_MAIN(TestValueWindow)
#include "test_value_window.moc"

/*
 * Checks that plugin_kit::showInPanel reparents a widget into the host widget whose window id a
 * panel object reports through its hwnd property. It also checks that the widget is sized from a
 * rectangle given in twips, is shown, and that the panel is refreshed once. When the panel is
 * null, when its handle names no window, or when the widget is null, it must instead throw an
 * Error carrying the given source name. In those cases it must leave the panel unrefreshed and the
 * widget hidden.
 */
#include "platform/error.h"
#include "platform/gui/twips.h"
#include "plugin_kit/plugin_panel.h"

#include <QTest>
#include <QWidget>

using namespace orvo;

// A host panel known only by its window handle, as a foreign host hands it.
class HandlePanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint32 hwnd READ hwnd)
public:
    // The handle is held as qint32, so tests cast host.winId() down; 0 is used as a handle that
    // matches no window.
    explicit HandlePanel(qint32 handle) : m_handle(handle) {}
    qint32 hwnd() const { return m_handle; }
    // Reached only through the meta-object system; refreshed counts the calls so a test can
    // require exactly one on success and none on refusal.
    Q_INVOKABLE void Refresh() { ++refreshed; }
    int refreshed = 0;

private:
    qint32 m_handle;
};

class TestPluginPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesTheWindowInThePanelFoundByHandle() {
        QWidget host;
        HandlePanel panel(qint32(host.winId()));
        QWidget window;
        plugin_kit::showInPanel(&window, &panel, QRect(1440, 720, 2880, 1440), "Kymo");
        QCOMPARE(window.parentWidget(), &host);
        // Each twips coordinate is converted on its own, so the test holds for whatever ratio
        // twipsToPixels uses.
        QCOMPARE(window.geometry(),
                 QRect(platform::twipsToPixels(1440), platform::twipsToPixels(720),
                       platform::twipsToPixels(2880), platform::twipsToPixels(1440)));
        QCOMPARE(panel.refreshed, 1);
        QVERIFY(!window.isHidden());
    }

    void refusesWhatItCannotPlace_data() {
        QTest::addColumn<bool>("panelGiven");
        QTest::addColumn<bool>("knownPanel");
        QTest::addColumn<bool>("window");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("no panel") << false << false << true << errnum::ObjectRequired
                                  << "Object required";
        QTest::newRow("handle of no window")
            << true << false << true << errnum::InvalidArgument << "Invalid window handle";
        QTest::newRow("window unloaded")
            << true << true << false << errnum::ObjectRequired << "The window was unloaded";
    }
    void refusesWhatItCannotPlace() {
        QFETCH(bool, panelGiven);
        QFETCH(bool, knownPanel);
        QFETCH(bool, window);
        QWidget host;
        QWidget plugin;
        // With knownPanel false the panel reports handle 0, which leads to the InvalidArgument
        // row.
        HandlePanel panel(knownPanel ? qint32(host.winId()) : 0);
        try {
            plugin_kit::showInPanel(window ? &plugin : nullptr, panelGiven ? &panel : nullptr,
                                    QRect(0, 0, 10, 10), "Stylus");
            QFAIL("placed");
        } catch (const Error& e) {
            QTEST(e.number(), "number");
            QCOMPARE(e.source(), QString("Stylus"));
            QTEST(e.description(), "text");
        }
        // Refusal must come before any side effect, in every row.
        QCOMPARE(panel.refreshed, 0);
        QVERIFY(plugin.isHidden());
    }
};

QTEST_MAIN(TestPluginPanel)
#include "test_plugin_panel.moc"

#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTabBar;

namespace orvo {

class TabPanel;

// The tab form: the tab strip tabMain (tabs counted from 1) over the whole
// form, and the panel family imgTab. Panel 0 exists from the start and is
// never used; panel n belongs to tab n. The strip starts with one tab with
// an empty caption. A click on the strip calls the handler's UpdateTabs.
class frmTabs : public QWidget {
    Q_OBJECT

public:
    explicit frmTabs(QWidget* parent = nullptr);
    ~frmTabs() override;

    Q_INVOKABLE void PluginHandler(QObject* handler) { m_handler = handler; }
    QObject* pluginHandler() const { return m_handler; }

    QTabBar* tabMain() const { return m_tabMain; }
    // Places the strip over the whole form; a hidden form hears of its new
    // size only when shown, so callers that measure the strip call this.
    void layoutStrip();

    // The panel family: panels 0 to imgTabUBound(); nullptr outside it.
    TabPanel* imgTab(int index) const;
    int imgTabUBound() const { return static_cast<int>(m_panels.size()) - 1; }
    int imgTabCount() const { return static_cast<int>(m_panels.size()); }
    // Loads the panel one above the highest index, hidden.
    TabPanel* loadPanel();

    // The tabs, counted from 1. Changing them from code is no click.
    int tabCount() const;
    QString tabCaption(int tab) const;
    int selectedTab() const; // 0 when there is no tab
    void removeAllTabs();
    void addTab(const QString& caption);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void tabClicked();

    QTabBar* m_tabMain;
    QList<TabPanel*> m_panels;
    QPointer<QObject> m_handler;
};

} // namespace orvo

/*
 * Pairs a tab strip with a list of panels, panel n going with tab n. Tab numbers are 1-based at
 * this interface and 0-based in QTabBar, so tabCaption and selectedTab shift by one. Changes made
 * from code run under a signal blocker, so only a user's click reaches the handler's UpdateTabs.
 */
#include "plugin_host/frm_tabs.h"

#include "platform/late_binding.h"
#include "plugin_host/tab_panel.h"

#include <QSignalBlocker>
#include <QTabBar>

namespace orvo {

frmTabs::frmTabs(QWidget* parent) : QWidget(parent), m_tabMain(new QTabBar(this)) {
    setObjectName(QStringLiteral("frmTabs"));
    m_tabMain->setObjectName(QStringLiteral("tabMain"));
    m_tabMain->setExpanding(false);
    layoutStrip();
    // The starting empty-caption tab and the unused panel 0 come first; loadPanel later adds panel
    // 1 onward.
    addTab(QString());
    m_panels.append(new TabPanel(0, this));
    // Connected last, so building the strip calls no handler.
    connect(m_tabMain, &QTabBar::currentChanged, this, &frmTabs::tabClicked);
}

frmTabs::~frmTabs() = default;

TabPanel* frmTabs::imgTab(int index) const {
    return index >= 0 && index < m_panels.size() ? m_panels[index] : nullptr;
}

TabPanel* frmTabs::loadPanel() {
    // The new panel's index is the current count, so indices always equal list positions.
    m_panels.append(new TabPanel(static_cast<int>(m_panels.size()), this));
    return m_panels.back();
}

int frmTabs::tabCount() const {
    return m_tabMain->count();
}

QString frmTabs::tabCaption(int tab) const {
    // Tab 1 is QTabBar index 0; an index out of range gives an empty caption.
    return m_tabMain->tabText(tab - 1);
}

int frmTabs::selectedTab() const {
    // QTabBar reports -1 when there is no tab, which becomes 0.
    return m_tabMain->currentIndex() + 1;
}

void frmTabs::removeAllTabs() {
    // Removing from the end under the blocker keeps currentChanged from calling the handler once
    // per removal.
    const QSignalBlocker quiet(m_tabMain);
    while (m_tabMain->count() > 0)
        m_tabMain->removeTab(m_tabMain->count() - 1);
}

void frmTabs::addTab(const QString& caption) {
    const QSignalBlocker quiet(m_tabMain);
    m_tabMain->addTab(caption);
}

void frmTabs::layoutStrip() {
    m_tabMain->setGeometry(rect());
}

void frmTabs::resizeEvent(QResizeEvent* event) {
    layoutStrip();
    QWidget::resizeEvent(event);
}

void frmTabs::tabClicked() {
    if (!m_handler)
        return;
    try {
        // The handler is called by name, and any exception it throws is swallowed here so that it
        // never escapes the Qt signal.
        platform::invoke(m_handler.data(), QStringLiteral("UpdateTabs"));
    } catch (const std::exception&) {
        // A click has no one to report to; the panels stay as they were.
    }
}

} // namespace orvo

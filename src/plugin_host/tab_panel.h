#pragma once

#include <QWidget>

namespace orvo {

// One panel of the tab form (a member of the imgTab family). Plug-ins place
// their own windows inside it; they reach it by name through hwnd and
// Refresh.
class TabPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qint32 hwnd READ hwnd)

public:
    TabPanel(int index, QWidget* parent);

    // The panel's window handle; QWidget::find maps it back to the panel.
    qint32 hwnd();
    Q_INVOKABLE void Refresh() { update(); }
    int index() const { return m_index; }

private:
    int m_index;
};

} // namespace orvo

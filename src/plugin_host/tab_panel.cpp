#include "plugin_host/tab_panel.h"

namespace orvo {

TabPanel::TabPanel(int index, QWidget* parent) : QWidget(parent), m_index(index) {
    setObjectName(QStringLiteral("imgTab%1").arg(index));
    hide();
}

// Window handles fit 32 bits on the platforms we run on; asking for one makes
// the panel a native window, so it is made only when a plug-in asks.
qint32 TabPanel::hwnd() {
    return static_cast<qint32>(static_cast<quint32>(winId()));
}

} // namespace orvo

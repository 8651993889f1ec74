#include "shell/status_panel.h"

#include <QHBoxLayout>
#include <QIcon>

namespace orvo {

StatusPanel::StatusPanel(const QString& text, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new QLabel(text, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    layout->addWidget(m_icon);
    layout->addWidget(m_text, 1);
    m_icon->setFixedSize(16, 16);
}

void StatusPanel::setIconFile(const QString& path) {
    // The same picture again would lay the status bar out anew on every tick.
    if (path == m_iconFile && !path.isEmpty())
        return;
    m_iconFile = path;
    // Each picture is read once: the state panel is set on every tick.
    auto it = m_pictures.constFind(path);
    if (it == m_pictures.cend()) {
        const QIcon icon(path);
        it = m_pictures.insert(path, icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
    }
    m_icon->setPixmap(it.value());
}

} // namespace orvo

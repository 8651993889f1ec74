#include "shell/help_window.h"

#include "shell/desktop_services.h"

#include <QScreen>
#include <QShowEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace orvo {

HelpWindow::HelpWindow(const QString& startPage, QWidget* parent)
    : QWidget(parent, Qt::Window), m_txtHelp(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("ORVO Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_txtHelp->setObjectName(QStringLiteral("txtHelp"));
    m_txtHelp->setOpenLinks(false);
    connect(m_txtHelp, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_txtHelp);
    resize(720, 560);
    m_txtHelp->setSource(QUrl::fromLocalFile(startPage));
}

void HelpWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!std::exchange(m_fitted, true))
        fitPage();
}

// As wide as the page's widest part (the connection picture) needs, so that
// nothing is cut or scrolled sideways, within the screen.
void HelpWindow::fitPage() {
    m_txtHelp->ensurePolished();
    const int page = int(std::ceil(m_txtHelp->document()->size().width()));
    const int spare = m_txtHelp->viewport()->width();
    const int wanted = width() + std::max(0, page - spare);
    const QScreen* shown = screen();
    const int room = shown ? shown->availableGeometry().width() : wanted;
    resize(std::min(wanted, room), height());
}

void HelpWindow::follow(const QUrl& link) {
    // A link inside the page, or to another page of the help.
    const QUrl target = m_txtHelp->source().resolved(link);
    if (target.isLocalFile() || target.isRelative())
        m_txtHelp->setSource(target);
    else
        DesktopServices::instance().shellOpen(target);
}

} // namespace orvo

#include "shell/help_window.h"

#include "shell/desktop_services.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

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

void HelpWindow::follow(const QUrl& link) {
    // A link inside the page, or to another page of the help.
    const QUrl target = m_txtHelp->source().resolved(link);
    if (target.isLocalFile() || target.isRelative())
        m_txtHelp->setSource(target);
    else
        DesktopServices::instance().shellOpen(target);
}

} // namespace orvo

/*
 * Shows the logo as a frameless splash window, with the picture filling it edge to edge. When the
 * image loads, the window takes its size; otherwise the window keeps its default size and stays
 * empty.
 */
#include "shell/frm_splash.h"

#include "platform/paths.h"

#include <QPixmap>
#include <QVBoxLayout>

namespace orvo {

frmSplash::frmSplash(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(new QLabel(this)) {
    setObjectName(QStringLiteral("frmSplash"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);
    // A missing picture leaves the splash empty.
    const QPixmap logo(platform::resolvePath(programFolder, QStringLiteral("\\Graphic\\logo.gif")));
    m_picture->setPixmap(logo);
    if (!logo.isNull())
        resize(logo.size());
}

} // namespace orvo

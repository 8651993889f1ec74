/*
 * Shows the connection help picture, stretched to fill the form. setArea puts the form at its
 * parent's top-left corner and sizes the form and picture together.
 */
#include "shell/frm_con_hlp.h"

#include "platform/paths.h"

#include <QPixmap>

namespace orvo {

frmConHlp::frmConHlp(const QString& programFolder, QWidget* parent)
    : QWidget(parent), m_image(new QLabel(this)) {
    setObjectName(QStringLiteral("frmConHlp"));
    m_image->setScaledContents(true);
    m_image->setPixmap(
        QPixmap(platform::resolvePath(programFolder, QStringLiteral("\\Graphic\\inkoppling.jpg"))));
}

void frmConHlp::setArea(int width, int height) {
    move(0, 0);
    resize(width, height);
    m_image->setGeometry(0, 0, width, height);
}

} // namespace orvo

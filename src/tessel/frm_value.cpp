/*
 * Builds the value window from design positions in twips, converted to pixels, and stretches the
 * frame and the label with the window's width.
 */
#include "tessel/frm_value.h"

#include "platform/gui/twips.h"

#include <QCloseEvent>
#include <algorithm>

namespace tessel {

namespace {

QRect twipsRect(int left, int top, int width, int height) {
    using orvo::platform::twipsToPixels;
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

} // namespace

frmValue::frmValue(QWidget* parent)
    : QWidget(parent), m_freValue(new QGroupBox(QStringLiteral("Value"), this)),
      m_lblValue(new QLabel(QStringLiteral("-"), m_freValue)) {
    setObjectName(QStringLiteral("frmValue"));
    m_freValue->setObjectName(QStringLiteral("freValue"));
    m_lblValue->setObjectName(QStringLiteral("lblValue"));
    resize(twipsRect(0, 0, ClientWidth, ClientHeight).size());
    m_freValue->setGeometry(twipsRect(120, 0, 3975, 975));
    m_lblValue->setGeometry(twipsRect(120, 240, 3735, 615));
    QFont font = m_lblValue->font();
    font.setPointSize(24);
    font.setBold(true);
    m_lblValue->setFont(font);
}

frmValue::~frmValue() = default;

void frmValue::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The margin is the client width less the frame's design width, so the frame keeps that margin
    // at any width; clamping to 0 keeps a very narrow window from giving a negative size.
    const int margin = twipsRect(0, 0, ClientWidth - 3975, 0).width();
    const int frameWidth = std::max(0, width() - margin);
    m_freValue->resize(frameWidth, m_freValue->height());
    const int labelMargin = twipsRect(0, 0, 3975 - 3735, 0).width();
    m_lblValue->resize(std::max(0, frameWidth - labelMargin), m_lblValue->height());
}

void frmValue::setMainClass(QObject* c) {
    m_mainClass = c;
}

void frmValue::closeEvent(QCloseEvent* event) {
    // Once the window is closed, it holds no reference to the plug-in object.
    m_mainClass = nullptr;
    QWidget::closeEvent(event);
}

} // namespace tessel

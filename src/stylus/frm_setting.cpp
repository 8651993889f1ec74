/*
 * Builds the editing window and turns its controls into three signals. The value label, a line
 * edit and a check box share one grid row with Write and Undo, and a message line spans the row
 * below. Enter in the field, a Write click or a toggle of the box emits writeRequested, Undo emits
 * undoRequested, and Esc in the field emits editCancelled through the event filter. setBitMode
 * picks the field or the box, and setWriting locks them while a write is pending.
 */
#include "stylus/frm_setting.h"

#include "platform/gui/twips.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace stylus {

frmSetting::frmSetting(QWidget* parent)
    : QWidget(parent), m_freValue(new QGroupBox(QStringLiteral("Setting"), this)),
      m_lblValue(new QLabel(QStringLiteral("-"), m_freValue)),
      m_txtValue(new QLineEdit(m_freValue)), m_chkValue(new QCheckBox(m_freValue)),
      m_cmdWrite(new QPushButton(QStringLiteral("Write"), m_freValue)),
      m_cmdUndo(new QPushButton(QStringLiteral("Undo"), m_freValue)),
      m_lblMessage(new QLabel(m_freValue)) {
    setObjectName(QStringLiteral("frmSetting"));
    m_freValue->setObjectName(QStringLiteral("freValue"));
    m_lblValue->setObjectName(QStringLiteral("lblValue"));
    m_txtValue->setObjectName(QStringLiteral("txtValue"));
    m_chkValue->setObjectName(QStringLiteral("chkValue"));
    m_cmdWrite->setObjectName(QStringLiteral("cmdWrite"));
    m_cmdUndo->setObjectName(QStringLiteral("cmdUndo"));
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_txtValue->setAccessibleName(QStringLiteral("New value"));
    // Undo starts disabled, and setWriting only ever disables it; enabling it is left to the
    // caller.
    m_cmdUndo->setEnabled(false);
    m_chkValue->hide();

    QFont font = m_lblValue->font();
    font.setPointSize(14);
    font.setBold(true);
    m_lblValue->setFont(font);
    m_lblValue->setMinimumWidth(orvo::platform::twipsToPixels(1500));
    for (QPushButton* button : {m_cmdWrite, m_cmdUndo})
        button->setMaximumWidth(orvo::platform::twipsToPixels(900));

    auto* row = new QGridLayout(m_freValue);
    row->setContentsMargins(6, 2, 6, 2);
    row->setVerticalSpacing(0);
    row->addWidget(m_lblValue, 0, 0);
    row->addWidget(m_txtValue, 0, 1);
    // The box shares the field's cell (row 0, column 1); setBitMode keeps only one of them
    // visible.
    row->addWidget(m_chkValue, 0, 1);
    row->addWidget(m_cmdWrite, 0, 2);
    row->addWidget(m_cmdUndo, 0, 3);
    // The message line spans all four columns, under both the editor and the buttons.
    row->addWidget(m_lblMessage, 1, 0, 1, 4);
    row->setColumnStretch(1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(orvo::platform::twipsToPixels(120), 0, 0, 0);
    outer->addWidget(m_freValue);

    // The filter on the field is what catches Esc for editCancelled.
    m_txtValue->installEventFilter(this);
    connect(m_txtValue, &QLineEdit::returnPressed, this, &frmSetting::writeRequested);
    connect(m_cmdWrite, &QPushButton::clicked, this, &frmSetting::writeRequested);
    // A bit is written as soon as its box changes: toggled, not clicked, as
    // keys and assistive tools toggle it too. The plug-in sets the box
    // without this signal.
    connect(m_chkValue, &QCheckBox::toggled, this, &frmSetting::writeRequested);
    connect(m_cmdUndo, &QPushButton::clicked, this, &frmSetting::undoRequested);
    resize(orvo::platform::twipsToPixels(ClientWidth), orvo::platform::twipsToPixels(ClientHeight));
}

// Every child is parented to the window or its frame, so Qt deletes them with it.
frmSetting::~frmSetting() = default;

void frmSetting::setBitMode(bool bitMode) {
    m_txtValue->setVisible(!bitMode);
    m_chkValue->setVisible(bitMode);
    m_cmdWrite->setVisible(!bitMode); // a click on the box writes
}

void frmSetting::setWriting(bool writing) {
    m_txtValue->setReadOnly(writing);
    m_chkValue->setEnabled(!writing);
    m_cmdWrite->setEnabled(!writing);
    // setWriting(false) leaves Undo as it was.
    if (writing)
        m_cmdUndo->setEnabled(false);
}

// Esc in the field gives up the edit.
bool frmSetting::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_txtValue && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Q_EMIT editCancelled();
        // Returning true consumes Esc, so the line edit never handles it itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace stylus

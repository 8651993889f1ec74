/*
 * Shows one modal QMessageBox built from the platform's icon and button choice, and turns the
 * button pressed back into a platform result. Only two button sets exist here: Yes and No, or OK
 * alone.
 */
#include "shell/message_box_dialog.h"

#include <QApplication>
#include <QMessageBox>

namespace orvo {

platform::MessageResult MessageBoxDialog::show(const QString& text, const QString& title,
                                               platform::MessageButtons buttons,
                                               platform::MessageIcon icon) {
    using platform::MessageIcon;
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    // MessageIcon::None sets no icon, so the box keeps QMessageBox's default of no icon.
    switch (icon) {
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageIcon::None:
        break;
    }
    if (buttons == platform::MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Any way of leaving the box other than Yes, closing it included, counts as No.
        return box.exec() == QMessageBox::Yes ? platform::MessageResult::Yes
                                              : platform::MessageResult::No;
    }
    // Every button set other than YesNo shows OK alone, and the result is Ok however the box is
    // closed.
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return platform::MessageResult::Ok;
}

} // namespace orvo

#include "shell/modal_windows.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QWidget>

namespace orvo {

bool closeModalWindows() {
    bool closed = false;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        closed = true;
    }
    // Innermost first, so each exec() returns into a loop that is also ending.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        closed = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break; // it refused: leave it to the user rather than spin
    }
    return closed;
}

bool insideNestedLoop() {
    // The program's own loop is level 1; tests that call handlers directly
    // run at level 0.
    return QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget();
}

} // namespace orvo

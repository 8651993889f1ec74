#include "shell/program.h"

#include <QApplication>
#include <QCoreApplication>

namespace orvo {

Program::Program() {
    platform::setMessageBoxService(&m_messages);
    // Signals are caught from here on; one that arrives while the window is
    // being built waits in the bridge until the event loop runs.
    m_window = new mdiMain;
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    // Every window of the program, message boxes included, bears its icon.
    QApplication::setWindowIcon(m_window->windowIcon());
    // The program ends with its main window, also one closed while the splash
    // still hides it.
    QObject::connect(m_window, &QObject::destroyed, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    QObject::connect(&m_bridge, &SignalBridge::terminationRequested, m_window,
                     &mdiMain::KillApplication);
}

Program::~Program() {
    delete m_window; // only when the event loop ended without closing it
    platform::setMessageBoxService(nullptr);
    platform::setMessagesSuppressed(false);
}

} // namespace orvo

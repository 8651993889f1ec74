// ORVO: the workbench for Zentor meters.
#include "platform/message_box.h"
#include "shell/mdi_main.h"
#include "shell/message_box_dialog.h"
#include "shell/signal_bridge.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ORVO"));
    orvo::MessageBoxDialog messages;
    orvo::platform::setMessageBoxService(&messages);
    // Signals are caught from here on; one that arrives while the window is
    // being built waits in the bridge until the event loop runs.
    orvo::SignalBridge bridge;
    auto* window = new orvo::mdiMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The program ends with its main window, also one closed while the splash
    // still hides it.
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    QObject::connect(&bridge, &orvo::SignalBridge::terminationRequested, window,
                     &orvo::mdiMain::KillApplication);
    const int status = QApplication::exec();
    orvo::platform::setMessageBoxService(nullptr);
    return status;
}

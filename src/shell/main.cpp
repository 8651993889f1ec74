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
    auto* window = new orvo::mdiMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The program ends with its main window, also one closed while the splash
    // still hides it.
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    orvo::SignalBridge bridge;
    QObject::connect(&bridge, &orvo::SignalBridge::terminationRequested, window,
                     &orvo::mdiMain::KillApplication);
    const int status = QApplication::exec();
    orvo::platform::setMessageBoxService(nullptr);
    return status;
}

#pragma once

#include "shell/mdi_main.h"
#include "shell/message_box_dialog.h"
#include "shell/signal_bridge.h"

#include <QPointer>

namespace orvo {

// The running program: real message boxes, termination signals turned into
// an orderly shut-down, and the main window, which ends the event loop when
// it is gone. main() only adds the event loop.
class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The main window until it closes.
    mdiMain* window() const { return m_window; }

private:
    MessageBoxDialog m_messages;
    SignalBridge m_bridge;
    QPointer<mdiMain> m_window;
};

} // namespace orvo

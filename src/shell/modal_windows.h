#pragma once

namespace orvo {

// A shut-down requested from inside a message box or dialog must not free the
// window whose member opened it. These helpers end the nested event loops and
// tell whether the stack has unwound to the program's own loop.

// Ends every open modal dialog and message box (as cancelled) and closes an
// open popup menu; returns whether one was open.
bool closeModalWindows();

// True while a modal window is open or a nested event loop runs.
bool insideNestedLoop();

} // namespace orvo

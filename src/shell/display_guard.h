#pragma once

#include <QString>
#include <QtMessageHandler>

namespace orvo {

// Without a display Qt cannot make the application and aborts with a page
// about platform plug-ins. While a guard lives, Qt's messages are held back;
// should Qt give up, the program ends with status 1 and one line that says
// why. A guard that is released hands the held messages on as if they had
// never waited.
class DisplayGuard {
public:
    explicit DisplayGuard(QString program);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    // The application exists: Qt's messages go where they went before.
    void release();

private:
    QtMessageHandler m_previous = nullptr;
    bool m_released = false;
};

} // namespace orvo

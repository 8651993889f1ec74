#include "metered_application.h"

#include <QThread>

namespace orvo::bench {

MeteredApplication::MeteredApplication(int& argc, char** argv) : QApplication(argc, argv) {
    m_clock.start();
}

bool MeteredApplication::notify(QObject* receiver, QEvent* event) {
    // Events of other threads are not the GUI thread's work.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    // Events delivered inside another one are part of its time.
    const bool counted = m_depth == 0 && receiver != m_ignored;
    const qint64 start = counted ? m_clock.nsecsElapsed() : 0;
    ++m_depth;
    const bool handled = QApplication::notify(receiver, event);
    --m_depth;
    if (counted)
        m_busyNs += m_clock.nsecsElapsed() - start;
    return handled;
}

} // namespace orvo::bench

#pragma once

#include <QObject>
#include <QThread>
#include <functional>

namespace orvo {

// The thread the link to the meter runs on: the transport's blocking
// request/reply happens here, never on the GUI thread that owns the caller.
// Jobs run one at a time in the order given, so the link needs no lock of its
// own.
//
// call() hands a job over and waits for it (behind at most the exchange
// already on the wire); post() hands one over and returns at once, and the
// job's done part runs later on the thread of the context object, unless the
// context is gone by then. The context must stop the thread before it goes
// (a job on the wire names it). A job must never wait for the caller's
// thread.
class LinkThread {
public:
    LinkThread();
    ~LinkThread();
    LinkThread(const LinkThread&) = delete;
    LinkThread& operator=(const LinkThread&) = delete;

    // Runs job on the link thread and returns when it has run.
    void call(const std::function<void()>& job);
    // Runs job on the link thread, then done on context's thread.
    void post(std::function<void()> job, QObject* context, std::function<void()> done);
    // Waits for the job on the wire, then ends the thread; jobs posted after
    // it are dropped. The destructor does the same.
    void stop();
    bool onLinkThread() const { return QThread::currentThread() == &m_thread; }

private:
    QThread m_thread;
    QObject* m_worker; // lives on m_thread; deleted once it has ended
    bool m_stopped = false;
};

} // namespace orvo

#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvo {

// The thread the link to the meter runs on: the transport's blocking
// request/reply happens here, never on the thread that owns the caller.
// Jobs run one at a time in the order given, so the link needs no lock of its
// own.
//
// call() hands a job over and waits for it (behind at most the job already
// running); post() hands one over and returns at once, and the job's done part
// runs later on the owner's thread: the link thread asks the owner, by the
// name of one of its slots, to call runDone(). The owner must stop the thread
// before it goes (a running job may name it). A job must never wait for the
// owner's thread.
//
// Every hand-over, both ways, goes through this class's own mutex, so that a
// tool that watches threads sees what orders them: the owner's thread is the
// only one to queue jobs and run done parts, the link thread the only one to
// run jobs.
class LinkThread {
public:
    // wakeSlot: the name of a slot of owner that calls runDone().
    LinkThread(QObject* owner, const char* wakeSlot);
    ~LinkThread();
    LinkThread(const LinkThread&) = delete;
    LinkThread& operator=(const LinkThread&) = delete;

    // Runs job on the link thread and returns when it has run.
    void call(const std::function<void()>& job);
    // Runs job on the link thread, then done on the owner's thread.
    void post(std::function<void()> job, std::function<void()> done);
    // The done part of the next job that has run, in their order: one for
    // each time the owner's slot is called.
    void runDone();
    // Waits for the job that runs, then ends the thread; jobs queued behind
    // it are dropped, and so are done parts not yet run. The destructor does
    // the same.
    void stop();
    bool onLinkThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    // The one way the link thread calls into Qt: a queued call of one of
    // owner's slots, by name, dropped by Qt when owner is gone. Qt's own lock
    // around its event queue is invisible to ThreadSanitizer (Qt is not built
    // with it), so tests/tsan.supp names this function.
    static void wake(QObject* owner, const char* slot);

private:
    struct Job {
        std::function<void()> run;
        std::function<void()> done; // posted jobs only
        bool* finished = nullptr;   // call(): set when it has run
    };
    void loop();

    QObject* m_owner;
    const char* m_wakeSlot;
    std::mutex m_mutex;
    std::condition_variable m_wake;     // a job queued, or the end
    std::condition_variable m_finished; // a job that call() waits for has run
    std::deque<Job> m_jobs;
    std::deque<std::function<void()>> m_ready;
    bool m_stopping = false;
    bool m_stopped = false;
    std::thread m_thread;
};

} // namespace orvo

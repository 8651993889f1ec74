/*
 * Runs jobs one at a time on its own thread, with both queues and the flags guarded by m_mutex.
 * call() queues a job and blocks on m_finished until the loop sets its flag. post() queues a job
 * whose done part the loop moves to m_ready, then announces it by a queued call of the owner's
 * slot, which calls runDone(). stop() drops what is queued and joins; after it, call() runs jobs
 * inline and post() drops them.
 */
#include "comm/link_thread.h"

#include <QMetaObject>
#include <utility>

namespace orvo {

LinkThread::LinkThread(QObject* owner, const char* wakeSlot)
    : m_owner(owner), m_wakeSlot(wakeSlot), m_thread([this] { loop(); }) {}

LinkThread::~LinkThread() {
    stop();
}

void LinkThread::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // The mutex is released while the job runs, so the owner's thread can queue more behind it
        // meanwhile.
        lock.unlock();
        job.run();
        lock.lock();
        if (job.finished) {
            *job.finished = true;
            m_finished.notify_all();
        } else if (job.done) {
            m_ready.push_back(std::move(job.done));
            // Only the slot's name crosses: what it runs is taken under the
            // mutex.
            wake(m_owner, m_wakeSlot);
        }
    }
}

[[gnu::noinline]] void LinkThread::wake(QObject* owner, const char* slot) {
    QMetaObject::invokeMethod(owner, slot, Qt::QueuedConnection);
}

void LinkThread::call(const std::function<void()>& job) {
    // A job on the link thread that calls in runs inline, since waiting for the loop it is part of
    // would never end; after stop() no loop is left to run it.
    if (m_stopped || onLinkThread()) {
        job();
        return;
    }
    bool finished = false;
    std::unique_lock lock(m_mutex);
    m_jobs.push_back(Job{job, {}, &finished});
    m_wake.notify_one();
    m_finished.wait(lock, [&] { return finished; });
}

void LinkThread::post(std::function<void()> job, std::function<void()> done) {
    if (m_stopped)
        return;
    const std::lock_guard lock(m_mutex);
    m_jobs.push_back(Job{std::move(job), std::move(done), nullptr});
    m_wake.notify_one();
}

// One a wake, as each job asked for one: a done part may end the owner, and
// this with it.
void LinkThread::runDone() {
    std::function<void()> done;
    {
        const std::lock_guard lock(m_mutex);
        if (m_ready.empty())
            return;
        done = std::move(m_ready.front());
        m_ready.pop_front();
    }
    done();
}

void LinkThread::stop() {
    if (m_stopped)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
        m_ready.clear();
        m_wake.notify_one();
    }
    m_thread.join();
    m_stopped = true;
}

} // namespace orvo

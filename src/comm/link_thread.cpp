#include "comm/link_thread.h"

#include <QMetaObject>

namespace orvo {

LinkThread::LinkThread() : m_worker(new QObject) {
    m_thread.setObjectName(QStringLiteral("orvo link"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

LinkThread::~LinkThread() {
    stop();
}

void LinkThread::call(const std::function<void()>& job) {
    if (m_stopped || onLinkThread()) {
        job();
        return;
    }
    QMetaObject::invokeMethod(m_worker, job, Qt::BlockingQueuedConnection);
}

void LinkThread::post(std::function<void()> job, QObject* context, std::function<void()> done) {
    if (m_stopped)
        return;
    QMetaObject::invokeMethod(
        m_worker,
        [job = std::move(job), context, done = std::move(done)] {
            job();
            // Qt drops it when the context is gone before it is delivered.
            QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void LinkThread::stop() {
    if (m_stopped)
        return;
    m_stopped = true;
    m_thread.quit();
    m_thread.wait();
    // Its thread has ended: nothing runs on it any more.
    delete m_worker;
    m_worker = nullptr;
}

} // namespace orvo

#pragma once

#include "pontis/link_frame.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace orvo::fuzz {

// The far end of a real pseudo-terminal: a thread reads request frames from
// the master side and answers each with what answer() makes of it.
class PtyResponder {
public:
    using Answer = std::function<QByteArray(const LinkFrame& request)>;

    PtyResponder();
    ~PtyResponder();
    PtyResponder(const PtyResponder&) = delete;
    PtyResponder& operator=(const PtyResponder&) = delete;

    bool ok() const { return m_slave >= 0; }
    const QString& path() const { return m_path; }
    // The answer to the next requests.
    void setAnswer(Answer answer);

private:
    void run();
    void respond(const LinkFrame& request);

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    std::mutex m_mutex;
    Answer m_answer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace orvo::fuzz

#pragma once

#include "pontis/protocol/link_frame.h"
#include "pontis/transports/serial/pseudo_terminal.h"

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

    bool ok() const { return m_pty.isOpen(); }
    const QString& path() const { return m_pty.path(); }
    // The answer to the next requests.
    void setAnswer(Answer answer);

private:
    void run();
    void respond(const LinkFrame& request);

    PseudoTerminal m_pty;
    std::mutex m_mutex;
    Answer m_answer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace orvo::fuzz

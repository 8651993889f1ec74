#pragma once

#include "pontis/protocol/link_frame_decoder.h"
#include "pontis/transports/serial/pseudo_terminal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace orvo::test {

// A scripted far end on a real pseudo-terminal: a thread reads request frames
// from the master side and writes back whatever the script says. It holds
// the slave side open itself, as zentor-emu does, so the tty outlives the
// transport's own descriptor.
class PtyPeer {
public:
    struct Answer {
        QList<QByteArray> pieces; // written one after another, 20 ms apart
        bool hangUp = false;      // close the master instead of answering
    };
    using Script = std::function<Answer(const LinkFrame& request)>;

    PtyPeer() {
        if (m_pty.open())
            m_path = m_pty.path(); // kept: a hang-up closes the terminal
    }

    ~PtyPeer() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    bool ok() const { return m_pty.isOpen(); }
    const QString& path() const { return m_path; }
    int heldSlave() const { return m_pty.heldSlave(); }

    void serve(Script script) {
        m_script = std::move(script);
        m_thread = std::thread([this] { run(); });
    }

    QList<LinkFrame> requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void run() {
        LinkFrameDecoder decoder;
        while (!m_stop && m_pty.master() >= 0)
            for (const LinkFrame& request : m_pty.requestsWithin(decoder, 20))
                answer(request);
    }

    void answer(const LinkFrame& request) {
        {
            std::lock_guard lock(m_mutex);
            m_requests << request;
        }
        const Answer a = m_script(request);
        if (a.hangUp) {
            m_pty.close();
            return;
        }
        for (qsizetype i = 0; i < a.pieces.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            [[maybe_unused]] const ssize_t n =
                ::write(m_pty.master(), a.pieces[i].constData(), size_t(a.pieces[i].size()));
        }
    }

    PseudoTerminal m_pty;
    QString m_path;
    Script m_script;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QList<LinkFrame> m_requests;
};

} // namespace orvo::test

#pragma once

#include <QByteArray>
#include <QString>
#include <random>

namespace orvo {

// Faults of the line rather than of the meter, applied to the replies the
// emulator sends: each is armed for a number of replies (or, with -1, until
// cleared).
class WireFaults {
public:
    enum class Kind {
        Corrupt, // one bit of the frame's checksum flipped
        Drop,    // one byte from the middle of the frame left out
        Mute,    // no reply at all
        Garbage, // random bytes on the line before the reply
        Delay,   // the reply held back for a while
    };

    // What becomes of one reply.
    struct Outgoing {
        bool send = true;
        int delayMs = 0;
        QByteArray bytes;
    };

    void arm(Kind kind, int count, int delayMs = 0);
    // What a request asks, as far as unplugging on it goes.
    enum class Request { Other, Read, Write };
    // The port closes on the n-th request from now instead of answering it.
    void unplugOnRequest(int n) { m_unplugIn = n; }
    // ... on the next write request, before the meter takes it.
    void unplugOnWrite() { m_unplugOnWrite = true; }
    // ... on the first read after a write: the write is made and answered,
    // its read-back never.
    void unplugOnReadBack() {
        m_unplugOnReadBack = true;
        m_wroteSinceArmed = false;
    }
    // Counts one request; true when it is the one to unplug on.
    bool unplugDue(Request request);
    void clear();

    Outgoing shape(const QByteArray& frame);
    QString describe() const;

private:
    static bool take(int& armed);
    QByteArray garbage();

    int m_corrupt = 0, m_drop = 0, m_mute = 0, m_garbage = 0, m_delay = 0;
    int m_delayMs = 0;
    int m_unplugIn = 0;
    bool m_unplugOnWrite = false;
    bool m_unplugOnReadBack = false;
    bool m_wroteSinceArmed = false;
    std::mt19937 m_random{7};
};

} // namespace orvo

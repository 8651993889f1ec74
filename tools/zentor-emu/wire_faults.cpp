/*
 * Counts armed line faults, applies them to each outgoing reply, and separately decides on which
 * request the port unplugs. Each counter is 0 for off, n for the next n replies, or -1 for every
 * reply until clear(). shape() applies faults in a fixed order (mute, corrupt, drop, garbage,
 * delay) and takes one count from each that fires, so several can hit one reply. A muted reply
 * returns early and uses up no other fault. The fixed seed makes garbage repeat from run to run.
 */
#include "wire_faults.h"

namespace orvo {

void WireFaults::arm(Kind kind, int count, int delayMs) {
    // Any negative count, not only -1, arms a fault until cleared.
    const int armed = count < 0 ? -1 : count;
    switch (kind) {
    case Kind::Corrupt:
        m_corrupt = armed;
        break;
    case Kind::Drop:
        m_drop = armed;
        break;
    case Kind::Mute:
        m_mute = armed;
        break;
    case Kind::Garbage:
        m_garbage = armed;
        break;
    case Kind::Delay:
        m_delay = armed;
        m_delayMs = delayMs;
        break;
    }
}

void WireFaults::clear() {
    m_corrupt = m_drop = m_mute = m_garbage = m_delay = m_delayMs = m_unplugIn = 0;
    m_unplugOnWrite = m_unplugOnReadBack = m_wroteSinceArmed = false;
}

bool WireFaults::unplugDue(Request request) {
    // The decrement happens only while positive: 1 fires on the next request, 3 on the third, and
    // 0 never fires.
    bool due = m_unplugIn > 0 && --m_unplugIn == 0;
    if (m_unplugOnWrite && request == Request::Write) {
        m_unplugOnWrite = false;
        due = true;
    }
    if (m_unplugOnReadBack && request == Request::Read && m_wroteSinceArmed) {
        m_unplugOnReadBack = false;
        due = true;
    }
    // Recorded after the checks, so a write never triggers its own read-back unplug.
    m_wroteSinceArmed |= request == Request::Write;
    return due;
}

bool WireFaults::take(int& armed) {
    if (armed == 0)
        return false;
    // -1 is never decremented and fires on every call.
    if (armed > 0)
        --armed;
    return true;
}

// Random bytes with zeros among them, so that the receiver sees both a broken
// frame and an unfinished one that the reply's leading zero must cut off.
QByteArray WireFaults::garbage() {
    std::uniform_int_distribution<int> length(8, 40), byte(0, 255);
    QByteArray bytes;
    for (int n = length(m_random); n > 0; --n)
        bytes.append(static_cast<char>(byte(m_random)));
    // The length is at least 8, so both indices are valid. For 20 bytes, byte 10 becomes zero and
    // byte 19 becomes 0xA5, a nonzero end that leaves the receiver inside an unfinished frame.
    bytes[bytes.size() / 2] = '\0';
    bytes[bytes.size() - 1] = static_cast<char>(0xA5);
    return bytes;
}

WireFaults::Outgoing WireFaults::shape(const QByteArray& frame) {
    Outgoing out;
    out.bytes = frame;
    if (take(m_mute)) {
        out.send = false;
        return out;
    }
    // The last byte before the closing zero carries the checksum's low byte.
    if (take(m_corrupt) && out.bytes.size() > 2) {
        char& c = out.bytes[out.bytes.size() - 2];
        // Bit 0 is flipped unless that would yield zero, in which case bit 1 is flipped, because a
        // zero there would read as an early frame end.
        c = static_cast<char>(c ^ 0x01) != '\0' ? static_cast<char>(c ^ 0x01)
                                                : static_cast<char>(c ^ 0x02);
    }
    if (take(m_drop) && out.bytes.size() > 2)
        out.bytes.remove(out.bytes.size() / 2, 1);
    if (take(m_garbage))
        out.bytes.prepend(garbage());
    if (take(m_delay))
        out.delayMs = m_delayMs;
    return out;
}

QString WireFaults::describe() const {
    return QStringLiteral("corrupt=%1 drop=%2 mute=%3 garbage=%4 delay=%5/%6ms unplug-in=%7%8%9")
        .arg(m_corrupt)
        .arg(m_drop)
        .arg(m_mute)
        .arg(m_garbage)
        .arg(m_delay)
        .arg(m_delayMs)
        .arg(m_unplugIn)
        .arg(m_unplugOnWrite ? QStringLiteral(" unplug-on-write") : QString(),
             m_unplugOnReadBack ? QStringLiteral(" unplug-on-readback") : QString());
}

} // namespace orvo

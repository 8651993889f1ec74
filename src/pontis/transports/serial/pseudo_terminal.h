#pragma once

#include "pontis/protocol/link_frame.h"

#include <QList>
#include <QString>

namespace orvo {

class LinkFrameDecoder;

// A pseudo-terminal for the far end of a serial line (the meter emulator, and
// the peers of tests and fuzzing). Its slave side is held open here and made
// raw at once: the master then never reports a hang-up while no client has
// the port open, and nothing is echoed before the client sets the line up.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // extraFlags (such as O_NONBLOCK) are set on both sides.
    bool open(int extraFlags = 0, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_slave >= 0; }
    int master() const { return m_master; }
    int heldSlave() const { return m_slave; }
    // The slave side's path, which the far end opens.
    const QString& path() const { return m_path; }
    // As the meter's end: waits up to waitMs for bytes on the master side and
    // returns the request frames they complete; the decoder keeps the rest.
    QList<LinkFrame> requestsWithin(LinkFrameDecoder& decoder, int waitMs) const;

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace orvo

/*
 * Builds a failed reply: Failed is always added to the given flags, so even flags 0 yields a
 * flagged reply.
 */
#include "pontis/link/pontis_reply.h"

namespace orvo {

PontisReply PontisReply::failure(unsigned flags, const QString& errorString,
                                 const QString& debugString) {
    PontisReply reply;
    reply.m_flags = flags | Failed;
    reply.m_errorString = errorString;
    reply.m_debugString = debugString;
    return reply;
}

} // namespace orvo

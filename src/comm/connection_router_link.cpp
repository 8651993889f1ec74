// The connection router: the requests that go to the link, made on the link
// thread with their retries, and what their outcome leaves in the log.
#include "comm/connection_router.h"

#include "meter_description/window_api.h"
#include "platform/main_log.h"

namespace orvo {

namespace {

QString retryText(int failures, const PontisReply& reply) {
    return QStringLiteral("Retry: %1 %2 %3")
        .arg(failures)
        .arg(reply.errorString(), reply.DebugString());
}

QByteArray addressBytes(qint32 address) {
    return LongToBytes(address & 0xFFFF, 2);
}

} // namespace

clsConnectionRouter::LinkOutcome clsConnectionRouter::closedLink() {
    return {refusal(PontisReply::Unavailable, QStringLiteral("Connection router closed")), {}, {}};
}

// A page read with its attempts: repeats as the meter asks for them, up to
// a limit, and failures up to MaxReadFailures, each with a retry line.
clsConnectionRouter::LinkOutcome clsConnectionRouter::readWithRetries(PontisLink& link,
                                                                      qint32 address, bool RAM) {
    LinkOutcome outcome;
    const QByteArray bytes = addressBytes(address);
    int failures = 0, repeats = 0;
    bool repeat = false;
    PontisReply& reply = outcome.reply;
    do {
        reply = link.ReadMemory(bytes, 0, RAM, repeat);
        if (reply.RepeatRequest()) {
            repeat = true;
            if (++repeats >= MaxRepeatRequests) {
                outcome.lines.emplace_back(false,
                                           QStringLiteral("Retry: repeat limit of %1 reached at %2")
                                               .arg(MaxRepeatRequests)
                                               .arg(LongToHex(address & 0xFFFF, 2)));
                break;
            }
        } else if (reply.isErrorFlagged()) {
            outcome.lines.emplace_back(true, retryText(++failures, reply));
        }
    } while (reply.isErrorFlagged() && failures < MaxReadFailures);
    return outcome;
}

clsConnectionRouter::LinkOutcome clsConnectionRouter::writeWithRetries(PontisLink& link,
                                                                       qint32 address,
                                                                       const QByteArray& data,
                                                                       bool RAM) {
    LinkOutcome outcome;
    const QByteArray bytes = addressBytes(address);
    int failures = 0;
    do {
        outcome.reply = link.WriteMemory(bytes, data, RAM);
        outcome.attempts.push_back(outcome.reply);
        if (outcome.reply.isErrorFlagged())
            ++failures;
    } while (outcome.reply.isErrorFlagged() && failures < MaxWriteAttempts);
    return outcome;
}

void clsConnectionRouter::logLines(const std::vector<std::pair<bool, QString>>& lines) const {
    if (!m_log)
        return;
    for (const auto& [retry, text] : lines)
        if (!retry || m_retryLogging)
            m_log->append(text);
}

PontisReply clsConnectionRouter::ReadData(qint32 Address, quint8 Length, bool FromRAM) {
    // Length 0 asks for one page.
    return direct(Address, Length == 0 ? PageSize : Length, [=](PontisLink* link) {
        return LinkOutcome{link->ReadMemory(addressBytes(Address), Length, FromRAM, false), {}, {}};
    });
}

PontisReply clsConnectionRouter::PersistantRead(qint32 Address, bool RAM) {
    return direct(Address, PageSize,
                  [=](PontisLink* link) { return readWithRetries(*link, Address, RAM); });
}

PontisReply clsConnectionRouter::PersistantWrite(qint32 address, const QByteArray& data, bool RAM) {
    return direct(address, data.size(),
                  [&](PontisLink* link) { return writeWithRetries(*link, address, data, RAM); });
}

PontisReply clsConnectionRouter::WriteData(qint32 address, const QByteArray& data, bool RAM) {
    if (m_cycleReading)
        return refusal(PontisReply::BusyFlag, QStringLiteral("Meter busy with the read cycle"));
    return direct(address, data.size(), [&](PontisLink* link) {
        // Seen by a cycle asked for while the write waits (a transport that
        // runs other code meanwhile).
        m_writeInProgress = true;
        LinkOutcome outcome{link->WriteMemory(addressBytes(address), data, RAM), {}, {}};
        m_writeInProgress = false;
        return outcome;
    });
}

} // namespace orvo

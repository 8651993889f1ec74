#pragma once

#include "platform/write_outcome.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

namespace orvo {

class PontisReply;

// One write waiting for the read cycle, and who is told how it ended.
//
// Every write ends exactly once: done (the meter acknowledged it; the owner
// hears "WriteIsDone"), failed (not made) or unknown (an attempt went out and
// no answer came back, so the meter may hold the bytes). Failed and unknown
// writes are told to an owner with a "WriteFailed" member; an unknown one's
// reason starts with platform::OutcomeUnknownPrefix.
class clsQueuedWrite {
public:
    enum class Outcome { Pending, Done, Failed, Unknown };

    clsQueuedWrite() = default;
    clsQueuedWrite(qint32 address, const QByteArray& data, bool ram, QObject* owner);

    qint32 Address() const { return m_address; }
    const QByteArray& data() const { return m_data; }
    bool RAM() const { return m_ram; }
    bool IsDone() const { return m_outcome == Outcome::Done; }
    void Address(qint32 address) { m_address = address; }
    void data(const QByteArray& data) { m_data = data; }
    void RAM(bool ram) { m_ram = ram; }
    void Owner(QObject* owner) { m_owner = owner; }
    QObject* Owner() const { return m_owner.data(); }
    const QPointer<QObject>& ownerPointer() const { return m_owner; }

    // Marks the write done, then calls the owner's "WriteIsDone" by name with
    // the address by reference (a change made there is ignored). Done comes
    // first so that an owner that raises never gets the write made twice; what
    // it raises passes through.
    void NotifyOwner();

    Outcome outcome() const { return m_outcome; }
    bool pending() const { return m_outcome == Outcome::Pending; }
    // Remembers an attempt that went out without an answer: from then on a
    // failure cannot say the meter did not take the bytes.
    void noteAttempt(const PontisReply& reply);
    bool answerMissed() const { return m_answerMissed; }

    // A write whose cycles keep failing is given up after a few. Returns true
    // when this failure gave it up; fail() must then end it.
    bool CountFailure();
    int FailedCycles() const { return m_failedCycles; }
    static constexpr int MaxFailedCycles = 2;

    // Ends a pending write as failed, or unknown after a missed answer, and
    // tells an owner with a "WriteFailed" member the address (by reference)
    // and the reason. Marked first, as in NotifyOwner; what the owner raises
    // passes through.
    void fail(const QString& reason);
    // The reason as the owner hears it.
    QString ownerReason(const QString& reason) const;
    // "EEPROM address 32 (2 bytes: 01 F4)", for the log.
    QString describe() const;

    // A log line shows at most this many of the bytes.
    static constexpr int LoggedBytes = 32;

private:
    qint32 m_address = 0;
    QByteArray m_data;
    bool m_ram = false;
    QPointer<QObject> m_owner;
    Outcome m_outcome = Outcome::Pending;
    int m_failedCycles = 0;
    bool m_answerMissed = false;
};

} // namespace orvo

#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

namespace orvo {

// One write waiting for the read cycle, and who is told when it is done.
class clsQueuedWrite {
public:
    clsQueuedWrite() = default;
    clsQueuedWrite(qint32 address, const QByteArray& data, bool ram, QObject* owner);

    qint32 Address() const { return m_address; }
    const QByteArray& data() const { return m_data; }
    bool RAM() const { return m_ram; }
    bool IsDone() const { return m_isDone; }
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

    // A write whose cycles keep failing is given up after a few: it is no
    // longer pending, and an owner with a "WriteFailed" member hears the
    // address (by reference) and the reason. Returns true when given up.
    bool CountFailure(const QString& reason);
    bool GivenUp() const { return m_givenUp; }
    int FailedCycles() const { return m_failedCycles; }
    static constexpr int MaxFailedCycles = 3;

private:
    qint32 m_address = 0;
    QByteArray m_data;
    bool m_ram = false;
    QPointer<QObject> m_owner;
    bool m_isDone = false;
    int m_failedCycles = 0;
    bool m_givenUp = false;
};

} // namespace orvo

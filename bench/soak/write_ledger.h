#pragma once

#include <QObject>
#include <QStringList>
#include <bitset>
#include <functional>
#include <map>
#include <optional>
#include <random>

namespace orvo {

class clsConnectionRouter;

// The owner of the soak's queued writes. It writes random bytes into memory
// nothing else uses, hears how each write ended, and reads the bytes back
// from the meter: a confirmed write must be there, a failed one must not have
// changed anything, and an unknown one may have done either. A write told
// twice, told that was never queued, or never told is a problem.
class WriteLedger : public QObject {
    Q_OBJECT

public:
    struct Counts {
        int queued = 0, done = 0, failed = 0, unknown = 0;
        int confirmedByReadBack = 0; // done writes whose byte was read back
    };
    enum class Check { Ok, Unreadable, Wrong };

    explicit WriteLedger(clsConnectionRouter* router);

    // Whether the plug-ins are still there: an owner that is a plug-in hears
    // of a failed write only while it lives.
    void setOwnersAlive(std::function<bool()> alive) { m_ownersAlive = std::move(alive); }

    // Queues a write to a cell that has none pending; false when all have.
    bool queueOne(std::mt19937& random);
    // Reads every cell without a pending write back from the meter.
    Check verify();
    int pending() const;
    const Counts& counts() const { return m_counts; }
    const QStringList& problems() const { return m_problems; }

    Q_INVOKABLE void WriteIsDone(qint32& Address);
    Q_INVOKABLE void WriteFailed(qint32& Address, const QString& Reason);

private:
    struct Cell {
        bool ram = false;
        bool anyValue = true;       // nothing known yet
        std::bitset<256> possible;  // what the meter may hold
        std::optional<int> pending; // the byte of the write under way
        bool confirmedSinceRead = false;
    };

    Cell* pendingCell(qint32 address, const char* member);

    clsConnectionRouter* m_router;
    std::map<qint32, Cell> m_cells;
    Counts m_counts;
    QStringList m_problems;
    std::function<bool()> m_ownersAlive;
};

} // namespace orvo

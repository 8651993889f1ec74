/*
 * Keeps a ledger of one-byte writes queued through the connection router to 64 spare meter cells,
 * half RAM and half EEPROM, and checks the meter against it. queueOne sends a random byte to a
 * random idle cell; the router later calls WriteIsDone or WriteFailed, which narrow or widen the
 * set of values that cell may hold. verify reads idle cells back and flags any value outside their
 * set.
 */
#include "write_ledger.h"

#include "comm/connection_router.h"
#include "comm/queued_write.h"
#include "platform/write_outcome.h"

namespace orvo {

namespace {

// Memory that neither the demo meter's values nor the plug-ins use.
constexpr qint32 RamCells = 0xC0, EepromCells = 0x700, CellsEach = 32;

} // namespace

// Each cell is one byte: 32 consecutive RAM addresses from RamCells and 32 EEPROM addresses from
// EepromCells.
WriteLedger::WriteLedger(clsConnectionRouter* router) : m_router(router) {
    setObjectName(QStringLiteral("soak"));
    for (qint32 i = 0; i < CellsEach; ++i) {
        m_cells[RamCells + i].ram = true;
        m_cells[EepromCells + i].ram = false;
    }
}

// Only cells without a write under way are chosen, so a cell has at most one pending write; with
// all 64 busy nothing is queued and false comes back.
bool WriteLedger::queueOne(std::mt19937& random) {
    std::vector<qint32> idle;
    for (const auto& [address, cell] : m_cells)
        if (!cell.pending)
            idle.push_back(address);
    if (idle.empty())
        return false;
    const qint32 address = idle[random() % idle.size()];
    Cell& cell = m_cells[address];
    cell.pending = int(random() % 256);
    ++m_counts.queued;
    // Passing this makes the ledger the write's owner, told later through WriteIsDone or
    // WriteFailed.
    m_router->RegisterQueuedWrite(address, QByteArray(1, char(*cell.pending)), cell.ram, this);
    return true;
}

// A callback for an unknown address or a cell with no write under way, such as a second report of
// one write, is recorded as a problem.
WriteLedger::Cell* WriteLedger::pendingCell(qint32 address, const char* member) {
    const auto it = m_cells.find(address);
    if (it == m_cells.end() || !it->second.pending) {
        m_problems << QStringLiteral("%1 for address %2, which has no write under way")
                          .arg(QLatin1String(member))
                          .arg(address);
        return nullptr;
    }
    return &it->second;
}

void WriteLedger::WriteIsDone(qint32& Address) {
    Cell* cell = pendingCell(Address, "WriteIsDone");
    if (!cell)
        return;
    // A confirmed write leaves exactly one possible value: the byte written.
    cell->possible.reset();
    cell->possible.set(size_t(*cell->pending));
    cell->anyValue = false;
    cell->pending.reset();
    cell->confirmedSinceRead = true;
    ++m_counts.done;
}

void WriteLedger::WriteFailed(qint32& Address, const QString& Reason) {
    Cell* cell = pendingCell(Address, "WriteFailed");
    if (!cell)
        return;
    if (m_ownersAlive && !m_ownersAlive())
        m_problems << QStringLiteral("address %1 was told only after the plug-ins had gone (%2)")
                          .arg(Address)
                          .arg(Reason);
    // A failed write changed nothing; one of unknown outcome may have.
    if (Reason.startsWith(platform::OutcomeUnknownPrefix)) {
        // The old values stay possible and the new one joins them: with {7} possible and 200
        // written, reading 7 or 200 later passes.
        cell->possible.set(size_t(*cell->pending));
        cell->confirmedSinceRead = false;
        ++m_counts.unknown;
    } else {
        ++m_counts.failed;
    }
    cell->pending.reset();
}

int WriteLedger::pending() const {
    int n = 0;
    for (const auto& entry : m_cells)
        n += entry.second.pending ? 1 : 0;
    return n;
}

WriteLedger::Check WriteLedger::verify() {
    Check result = Check::Ok;
    for (auto& [address, cell] : m_cells) {
        if (cell.pending)
            continue;
        const PontisReply reply = m_router->ReadData(address, 1, cell.ram);
        // The first unreadable cell ends the check at once; cells already read keep their updated
        // state.
        if (reply.isErrorFlagged() || reply.data().size() != 1)
            return Check::Unreadable;
        const int held = quint8(reply.data()[0]);
        // Named once; what the meter holds is taken as known from here on.
        if (!cell.anyValue && !cell.possible.test(size_t(held))) {
            m_problems << QStringLiteral("%1 address %2 holds %3, which no outcome told allows")
                              .arg(cell.ram ? "RAM" : "EEPROM")
                              .arg(address)
                              .arg(held);
            result = Check::Wrong;
        }
        if (cell.confirmedSinceRead)
            ++m_counts.confirmedByReadBack;
        cell.confirmedSinceRead = false;
        cell.anyValue = false;
        cell.possible.reset();
        cell.possible.set(size_t(held));
    }
    return result;
}

} // namespace orvo

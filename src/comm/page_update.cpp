/*
 * Keeps one page's owner list and its interval. AddOwner keeps the shortest interval any owner
 * asked for, IncreaseOrReset counts up toward that interval, and ClearOwners sets the interval
 * back to ClearedFreq.
 */
#include "comm/page_update.h"

#include "platform/error.h"

#include <algorithm>
#include <limits>

namespace orvo {

void clsPageUpdate::AddOwner(const clsUpdateOwner& Owner) {
    if (Owner.UpdateFreq() < m_updateFreq)
        m_updateFreq = Owner.UpdateFreq();
    const bool listed = std::any_of(m_owners.begin(), m_owners.end(), [&](const clsUpdateOwner& o) {
        return o.Owner() == Owner.Owner();
    });
    if (!listed)
        m_owners.push_back(Owner);
}

bool clsPageUpdate::IncreaseOrReset(qint32 Step) {
    // Summed wide: a huge interval must not overflow the count.
    const qint64 count = qint64(m_count) + Step;
    // With a 1000 ms interval and a count of 900, a step of 250 returns true and restarts the
    // count at 0, dropping the 150 beyond the interval.
    if (count >= m_updateFreq) {
        m_count = 0;
        return true;
    }
    // This is reached only when the count is below the interval; a negative Step could take it
    // under the 32-bit minimum, so it is clamped there.
    m_count = qint32(std::max<qint64>(count, std::numeric_limits<qint32>::min()));
    return false;
}

void clsPageUpdate::ClearOwners() {
    m_owners.clear();
    m_updateFreq = ClearedFreq;
}

qint16 clsPageUpdate::OwnerCount() const {
    return qint16(std::min<size_t>(m_owners.size(), std::numeric_limits<qint16>::max()));
}

QObject* clsPageUpdate::getOwner(qint32 Index) const {
    if (Index < 0 || size_t(Index) >= m_owners.size())
        throw Error(errnum::SubscriptOutOfRange, QStringLiteral("clsPageUpdate"),
                    QStringLiteral("No owner %1 of page %2").arg(Index).arg(m_page));
    return m_owners[size_t(Index)].Owner();
}

} // namespace orvo

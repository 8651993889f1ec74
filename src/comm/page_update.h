#pragma once

#include "comm/update_owner.h"

#include <vector>

namespace orvo {

// One registered 16-byte page: how often it is due and who registered it.
// Periodic pages keep their interval in UpdateFreq; one-shot pages hold 0 while
// pending and -1 once served.
class clsPageUpdate {
public:
    static constexpr qint32 ClearedFreq = 10000;

    // Takes a smaller interval even from a registrant that already owns the
    // page; a registrant is listed once (object identity).
    void AddOwner(const clsUpdateOwner& Owner);
    // Counts Step milliseconds; true, and the count back at 0, once the page is
    // due. What lies beyond the interval is dropped.
    bool IncreaseOrReset(qint32 Step);
    void ClearOwners();
    // Saturates at the largest 16-bit count.
    qint16 OwnerCount() const;
    // Raises orvo::Error for an index outside the owner list.
    QObject* getOwner(qint32 Index) const;

    bool RAM() const { return m_ram; }
    void RAM(bool ram) { m_ram = ram; }
    qint32 Count() const { return m_count; }
    qint32 UpdateFreq() const { return m_updateFreq; }
    qint32 Page() const { return m_page; }
    void Count(qint32 count) { m_count = count; }
    void UpdateFreq(qint32 freq) { m_updateFreq = freq; }
    void Page(qint32 page) { m_page = page; }

    const std::vector<clsUpdateOwner>& owners() const { return m_owners; }

private:
    qint32 m_count = 0;
    qint32 m_updateFreq = 0;
    qint32 m_page = 0;
    bool m_ram = false;
    std::vector<clsUpdateOwner> m_owners;
};

} // namespace orvo

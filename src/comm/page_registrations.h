#pragma once

#include "comm/page_readers.h"
#include "comm/page_update.h"

#include <vector>

namespace orvo {

// Which 16-byte pages registrants asked for, and how often: the periodic pages,
// read whenever they are due, and the one-shot pages, read once. Both lists
// keep the order of registration, which is the order of reading. They are
// walked by index: a registrant may register more while a page is read, which
// only appends.
class PageRegistrations {
public:
    // The state of a one-shot entry, in its UpdateFreq.
    static constexpr qint32 Pending = 0;
    static constexpr qint32 Served = -1;

    // Freq 0 asks for a single read, any other value is the interval in ms.
    // The caller is also remembered as a reader of the page.
    void add(qint32 page, bool ram, QObject* caller, qint32 freq);
    // Drops every registration and every reader.
    void clear();

    size_t periodicCount() const { return m_periodic.size(); }
    const clsPageUpdate& periodic(size_t i) const { return m_periodic[i]; }
    // Counts the periodic entry up by step ms; true when it is due now.
    bool countUp(size_t i, qint32 step) { return m_periodic[i].IncreaseOrReset(step); }

    // Pending and served one-shot entries.
    size_t oneShotCount() const { return m_oneShot.size(); }
    const clsPageUpdate& oneShot(size_t i) const { return m_oneShot[i]; }
    bool pending(size_t i) const { return m_oneShot[i].UpdateFreq() == Pending; }
    void serve(size_t i) { m_oneShot[i].UpdateFreq(Served); }
    // A page read for its periodic entry serves its one-shot entries too;
    // tell gets each of them, to tell their owners.
    template <typename Tell> void serveOneShotsOf(qint32 page, bool ram, Tell&& tell) {
        for (clsPageUpdate& entry : m_oneShot) {
            if (entry.Page() != page || entry.RAM() != ram)
                continue;
            if (!entry.owners().empty())
                entry.UpdateFreq(Served);
            tell(std::as_const(entry));
        }
    }
    // At the end of a cycle: the served entries leave, the pending stay.
    void tidyOneShots();

    const PageReaders& readers() const { return m_readers; }

private:
    void addOneShot(qint32 page, bool ram, const clsUpdateOwner& owner);
    void addPeriodic(qint32 page, bool ram, const clsUpdateOwner& owner);

    std::vector<clsPageUpdate> m_periodic;
    std::vector<clsPageUpdate> m_oneShot;
    PageReaders m_readers;
};

} // namespace orvo

/*
 * Files each registration into the periodic or the one-shot list and remembers its caller as a
 * reader of the page. A periodic page has one entry per page and memory, which gathers its owners.
 * A one-shot page may have a pending entry and served entries at once, and tidyOneShots drops the
 * served ones at the end of a cycle.
 */
#include "comm/page_registrations.h"

#include <algorithm>

namespace orvo {

void PageRegistrations::add(qint32 page, bool ram, QObject* caller, qint32 freq) {
    const clsUpdateOwner owner(caller, freq);
    m_readers.remember(page, ram, caller);
    if (freq == 0)
        addOneShot(page, ram, owner);
    else
        addPeriodic(page, ram, owner);
}

void PageRegistrations::addOneShot(qint32 page, bool ram, const clsUpdateOwner& owner) {
    // Only a pending entry takes a new owner: one served in this cycle is
    // tidied away at its end, and the registration with it.
    bool listed = false;
    // Every pending entry of the page gets the owner, and AddOwner ignores an owner that is
    // already listed.
    for (clsPageUpdate& entry : m_oneShot)
        if (entry.Page() == page && entry.RAM() == ram && entry.UpdateFreq() == Pending) {
            entry.AddOwner(owner);
            listed = true;
        }
    if (listed)
        return;
    clsPageUpdate entry;
    entry.Page(page);
    entry.AddOwner(owner);
    entry.RAM(ram);
    entry.UpdateFreq(Pending);
    m_oneShot.push_back(std::move(entry));
}

void PageRegistrations::addPeriodic(qint32 page, bool ram, const clsUpdateOwner& owner) {
    const auto it = std::find_if(m_periodic.begin(), m_periodic.end(), [&](const clsPageUpdate& e) {
        return e.Page() == page && e.RAM() == ram;
    });
    if (it != m_periodic.end()) {
        it->AddOwner(owner);
        return;
    }
    clsPageUpdate entry;
    entry.Page(page);
    // The first owner's interval becomes the entry's interval, and AddOwner lowers it when a later
    // owner asks for a shorter one.
    entry.UpdateFreq(owner.UpdateFreq());
    entry.RAM(ram);
    entry.AddOwner(owner);
    m_periodic.push_back(std::move(entry));
}

void PageRegistrations::tidyOneShots() {
    const bool pending =
        std::any_of(m_oneShot.begin(), m_oneShot.end(),
                    [](const clsPageUpdate& e) { return e.UpdateFreq() == Pending; });
    // No entry is pending, so the whole list goes at once.
    if (!pending)
        m_oneShot.clear();
    else
        std::erase_if(m_oneShot, [](const clsPageUpdate& e) { return e.UpdateFreq() == Served; });
}

void PageRegistrations::clear() {
    m_periodic.clear();
    m_oneShot.clear();
    m_readers.clear();
}

} // namespace orvo

#include "comm/cycle_news.h"

#include <utility>

namespace orvo {

const QList<qint32>& CycleNews::singlePage(qint32 page) {
    QList<qint32>& single = m_singlePage[page];
    if (single.isEmpty())
        single.append(page);
    return single;
}

void CycleNews::tell(const clsPageUpdate& entry) {
    // Looked up once for all the page's owners.
    const QList<qint32> single = singlePage(entry.Page());
    for (const clsUpdateOwner& owner : entry.owners())
        tell(owner.ownerPointer(), entry.Page(), single);
}

void CycleNews::tell(const QPointer<QObject>& owner, qint32 page) {
    tell(owner, page, singlePage(page));
}

void CycleNews::tellOnce(const QPointer<QObject>& owner, qint32 page) {
    if (!toldOf(owner.data(), page))
        tell(owner, page);
}

void CycleNews::tell(const QPointer<QObject>& ownerPointer, qint32 page,
                     const QList<qint32>& single) {
    QObject* owner = ownerPointer.data();
    if (!owner)
        return; // nobody to tell
    // The first notifier of the owner. One whose owner has gone is no match,
    // even when a new object now has its address.
    size_t& index = m_notifierOf[owner];
    if (index < m_count && m_notifiers[index].Owner() == owner) {
        m_notifiers[index].AddPage(page);
        return;
    }
    index = m_count++;
    if (index < m_notifiers.size())
        m_notifiers[index].startOver(ownerPointer, single);
    else
        m_notifiers.emplace_back(ownerPointer, single);
}

bool CycleNews::toldOf(const QObject* owner, qint32 page) const {
    const auto at = m_notifierOf.constFind(owner);
    return at != m_notifierOf.cend() && *at < m_count && m_notifiers[*at].Owner() == owner &&
           m_notifiers[*at].pages().contains(page);
}

void CycleNews::deliver(const Notify& notify) {
    // Taken out first: a registrant may register, queue or drop everything
    // while it is told.
    std::vector<clsPluginNotifyer> notifiers;
    notifiers.swap(m_notifiers);
    const size_t count = std::exchange(m_count, 0);
    // Left over from an earlier cycle and not taken over since.
    notifiers.erase(notifiers.begin() + qsizetype(count), notifiers.end());
    // The owner index is only emptied once owners that left crowd it.
    if (size_t(m_notifierOf.size()) > 2 * count + 64)
        m_notifierOf.clear();
    QVariantList args;
    for (const clsPluginNotifyer& notifier : notifiers)
        notify(notifier, args);
    // Kept for the next cycle to take over; nothing is added while
    // registrants are told.
    if (m_notifiers.empty())
        m_notifiers.swap(notifiers);
}

void CycleNews::clear() {
    m_notifiers.clear();
    m_count = 0;
    m_notifierOf.clear();
}

} // namespace orvo

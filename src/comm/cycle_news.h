#pragma once

#include "comm/page_update.h"
#include "comm/plugin_notifyer.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <vector>

namespace orvo {

// The read cycle's news: for each registrant, the pages read for it in one
// cycle, in the order read, told at the start of the next cycle. One notifier
// per registrant, in the order they were first told of a page.
//
// A cycle tells mostly the same registrants of the same pages as the one
// before: the notifiers of the last cycle are taken over in order, an owner
// told of a single page shares one list with every other owner of that page,
// and one argument list serves every call, so that telling a registrant
// costs no allocation.
class CycleNews {
public:
    // Tells every owner of the entry of its page.
    void tell(const clsPageUpdate& entry);
    // Tells one owner of a page; one that is gone is skipped.
    void tell(const QPointer<QObject>& owner, qint32 page);
    // The same, unless the owner has already been told of the page in this
    // cycle.
    void tellOnce(const QPointer<QObject>& owner, qint32 page);

    // Hands each notifier, in order, and the shared argument list to notify,
    // then starts on the next cycle's news. Notify may clear the news.
    using Notify = std::function<void(const clsPluginNotifyer&, QVariantList&)>;
    void deliver(const Notify& notify);

    void clear();
    // The registrants told of a page in this cycle.
    size_t count() const { return m_count; }

private:
    const QList<qint32>& singlePage(qint32 page);
    void tell(const QPointer<QObject>& owner, qint32 page, const QList<qint32>& single);
    bool toldOf(const QObject* owner, qint32 page) const;

    // The first m_count are this cycle's; those of the last cycle stay behind
    // them, to be taken over.
    std::vector<clsPluginNotifyer> m_notifiers;
    size_t m_count = 0;
    // Where each owner's notifier stands in m_notifiers; checked on use, kept
    // from cycle to cycle.
    QHash<const QObject*, size_t> m_notifierOf;
    // The list of one page read, for every owner told of only that page.
    QHash<qint32, QList<qint32>> m_singlePage;
};

} // namespace orvo

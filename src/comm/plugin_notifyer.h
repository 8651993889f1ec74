#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>

namespace orvo {

// The pages read for one registrant in a cycle, delivered at the start of the
// next one.
class clsPluginNotifyer {
public:
    clsPluginNotifyer() = default;
    explicit clsPluginNotifyer(QObject* owner) : m_owner(owner) {}
    // Starts with a list shared with others; adding a page copies it.
    clsPluginNotifyer(const QPointer<QObject>& owner, const QList<qint32>& pages)
        : m_owner(owner), m_pages(pages) {}

    // Serves another owner, or the same one again, with that list; what it
    // already holds is kept.
    void startOver(const QPointer<QObject>& owner, const QList<qint32>& pages);

    void Owner(QObject* owner) { m_owner = owner; }
    QObject* Owner() const { return m_owner.data(); }
    const QPointer<QObject>& ownerPointer() const { return m_owner; }
    void AddPage(qint32 Page) { m_pages.append(Page); }
    // Calls the owner's "UpdateValue" by name with the page list, in the order
    // added. Without an owner nothing is called; what the owner raises passes
    // through.
    void Notify() const;
    // The same, with an argument list the caller keeps for many calls, so
    // that a read cycle does not allocate one per registrant.
    void Notify(QVariantList& args) const;

    const QList<qint32>& pages() const { return m_pages; }

private:
    bool holdsPages(const QVariant& arg) const;
    bool sharesPages(const QList<qint32>& pages) const;

    QPointer<QObject> m_owner;
    QList<qint32> m_pages;
};

} // namespace orvo

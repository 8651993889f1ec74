#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace orvo {

// The pages read for one registrant in a cycle, delivered at the start of the
// next one.
class clsPluginNotifyer {
public:
    clsPluginNotifyer() = default;
    explicit clsPluginNotifyer(QObject* owner) : m_owner(owner) {}

    void Owner(QObject* owner) { m_owner = owner; }
    QObject* Owner() const { return m_owner.data(); }
    const QPointer<QObject>& ownerPointer() const { return m_owner; }
    void AddPage(qint32 Page) { m_pages.append(Page); }
    // Calls the owner's "UpdateValue" by name with the page list, in the order
    // added. Without an owner nothing is called; what the owner raises passes
    // through.
    void Notify() const;

    const QList<qint32>& pages() const { return m_pages; }

private:
    QPointer<QObject> m_owner;
    QList<qint32> m_pages;
};

} // namespace orvo

#include "comm/plugin_notifyer.h"

#include "platform/late_binding.h"

#include <QVariant>

namespace orvo {

void clsPluginNotifyer::startOver(const QPointer<QObject>& owner, const QList<qint32>& pages) {
    if (m_owner.data() != owner.data())
        m_owner = owner;
    if (!sharesPages(pages))
        m_pages = pages;
}

void clsPluginNotifyer::Notify() const {
    QVariantList args;
    Notify(args);
}

void clsPluginNotifyer::Notify(QVariantList& args) const {
    QObject* owner = m_owner.data();
    if (!owner)
        return;
    // The page list is shared, not copied: the variant only holds a reference.
    if (args.size() != 1)
        args = QVariantList{QVariant::fromValue(m_pages)};
    else if (!holdsPages(args.front()))
        args.front().setValue(m_pages);
    platform::invoke(owner, QStringLiteral("UpdateValue"), args);
}

// Registrants told of the same pages one after the other share one list, which
// the argument then already holds. Shared data is never written in place: a
// registrant that changed its copy holds other data.
bool clsPluginNotifyer::holdsPages(const QVariant& arg) const {
    if (arg.metaType() != QMetaType::fromType<QList<qint32>>())
        return false;
    return sharesPages(*static_cast<const QList<qint32>*>(arg.constData()));
}

// Both lists live, so data they share is not written in place.
bool clsPluginNotifyer::sharesPages(const QList<qint32>& pages) const {
    return pages.constData() == m_pages.constData() && pages.size() == m_pages.size();
}

} // namespace orvo

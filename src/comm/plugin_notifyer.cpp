#include "comm/plugin_notifyer.h"

#include "platform/late_binding.h"

#include <QVariant>

namespace orvo {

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
    const auto* held = static_cast<const QList<qint32>*>(arg.constData());
    return held->constData() == m_pages.constData() && held->size() == m_pages.size();
}

} // namespace orvo

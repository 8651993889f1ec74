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
    if (args.size() == 1)
        args.front().setValue(m_pages);
    else
        args = QVariantList{QVariant::fromValue(m_pages)};
    platform::invoke(owner, QStringLiteral("UpdateValue"), args);
}

} // namespace orvo

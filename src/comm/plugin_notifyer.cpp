#include "comm/plugin_notifyer.h"

#include "platform/late_binding.h"

#include <QVariant>

namespace orvo {

void clsPluginNotifyer::Notify() const {
    QObject* owner = m_owner.data();
    if (!owner)
        return;
    // Built in place: an initializer list would copy the page list once more.
    QVariantList args;
    args.emplaceBack(QVariant::fromValue(m_pages));
    platform::invoke(owner, QStringLiteral("UpdateValue"), args);
}

} // namespace orvo

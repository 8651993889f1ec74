#include "comm/plugin_notifyer.h"

#include "platform/late_binding.h"

#include <QVariant>

namespace orvo {

void clsPluginNotifyer::Notify() const {
    if (QObject* owner = m_owner.data())
        platform::invoke(owner, QStringLiteral("UpdateValue"), {QVariant::fromValue(m_pages)});
}

} // namespace orvo

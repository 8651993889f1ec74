/*
 * Pairs a weakly held registrant with the interval it asked for.
 */
#include "comm/update_owner.h"

namespace orvo {

clsUpdateOwner::clsUpdateOwner(QObject* owner, qint32 updateFreq)
    : m_owner(owner), m_updateFreq(updateFreq) {}

} // namespace orvo

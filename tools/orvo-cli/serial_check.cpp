/*
 * Collects each link's serial number behind one mutex and releases every waiter once each link has
 * arrived or left.
 */
#include "serial_check.h"

namespace orvo::cli {

void SerialCheck::count(const QString& link) {
    m_arrived.insert(link);
    // m_arrived is a set, so a link counted twice doesn't bring the release forward.
    if (m_arrived.size() >= m_links)
        m_allThere.notify_all();
}

QStringList SerialCheck::arrive(const QString& link, const QString& serial) {
    std::unique_lock lock(m_mutex);
    m_serials.insert(link, serial);
    count(link);
    m_allThere.wait(lock, [this] { return m_arrived.size() >= m_links; });
    QStringList others;
    for (auto it = m_serials.cbegin(); it != m_serials.cend(); ++it)
        if (it.key() != link && it.value() == serial)
            others << it.key();
    others.sort();
    return others;
}

void SerialCheck::leave(const QString& link) {
    const std::lock_guard lock(m_mutex);
    // Counting a link that left keeps the others from waiting for it forever.
    if (!m_arrived.contains(link))
        count(link);
}

} // namespace orvo::cli

#include "serial_check.h"

namespace orvo::cli {

void SerialCheck::count(const QString& link) {
    m_arrived.insert(link);
    if (m_arrived.size() >= m_links)
        m_allThere.wakeAll();
}

QStringList SerialCheck::arrive(const QString& link, const QString& serial) {
    QMutexLocker lock(&m_mutex);
    m_serials.insert(link, serial);
    count(link);
    while (m_arrived.size() < m_links)
        m_allThere.wait(&m_mutex);
    QStringList others;
    for (auto it = m_serials.cbegin(); it != m_serials.cend(); ++it)
        if (it.key() != link && it.value() == serial)
            others << it.key();
    others.sort();
    return others;
}

void SerialCheck::leave(const QString& link) {
    const QMutexLocker lock(&m_mutex);
    if (!m_arrived.contains(link))
        count(link);
}

} // namespace orvo::cli

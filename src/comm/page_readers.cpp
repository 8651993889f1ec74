/*
 * Keeps page readers in registration order, hashed by page, memory and owner address so that a
 * repeat registration is skipped.
 */
#include "comm/page_readers.h"

namespace orvo {

void PageReaders::remember(qint32 page, bool ram, QObject* owner) {
    if (!owner)
        return;
    const Key key{page, ram, owner};
    const auto known = m_at.constFind(key);
    // An owner that has died reads null here, so a new object that reuses its address is added
    // anew.
    if (known != m_at.cend() && m_readers[known.value()].owner == owner)
        return;
    // Sweeps when the list reaches twice its size after the last sweep plus 64: after a sweep that
    // leaves 10, the next comes at 84.
    if (m_readers.size() >= 2 * m_swept + 64)
        sweepGone();
    m_at.insert(key, m_readers.size());
    m_readers.push_back({page, ram, owner});
}

void PageReaders::sweepGone() {
    std::erase_if(m_readers, [](const Reader& r) { return r.owner.isNull(); });
    m_at.clear();
    for (size_t i = 0; i < m_readers.size(); ++i) {
        const Reader& r = m_readers[i];
        m_at.insert(Key{r.page, r.ram, r.owner.data()}, i);
    }
    m_swept = m_readers.size();
}

void PageReaders::clear() {
    m_readers.clear();
    m_at.clear();
    m_swept = 0;
}

} // namespace orvo

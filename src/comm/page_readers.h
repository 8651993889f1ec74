#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <vector>

namespace orvo {

// Everyone who registered a page, kept after a single read is served, so that
// a page read again after a write reaches all who show it, in the order they
// first registered.
class PageReaders {
public:
    // A reader is listed once per page; one that has gone is no match, even
    // when a new object now has its address.
    void remember(qint32 page, bool ram, QObject* owner);
    void clear();

    // Calls tell with each reader of the page that is still there.
    template <typename Tell> void forEachOf(qint32 page, bool ram, Tell&& tell) const {
        for (const Reader& r : m_readers)
            if (r.page == page && r.ram == ram && r.owner)
                tell(r.owner);
    }

    size_t size() const { return m_readers.size(); }

private:
    struct Reader {
        qint32 page = 0;
        bool ram = false;
        QPointer<QObject> owner;
    };
    struct Key {
        qint32 page;
        bool ram;
        const QObject* owner;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.page, key.ram, key.owner);
        }
    };

    void sweepGone();

    std::vector<Reader> m_readers;
    // Where each reader stands in m_readers. Readers that have gone are swept
    // out once the list has grown well past its size after the last sweep.
    QHash<Key, size_t> m_at;
    size_t m_swept = 0;
};

} // namespace orvo

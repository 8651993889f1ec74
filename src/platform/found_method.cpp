/*
 * Finds a class's callable methods by name and argument count and keeps what a call needs from
 * each. findMethod looks first at the last entry found, then in a per-thread map keyed by
 * meta-object, name as spelt and argument count; on a miss, or when the cached entry's class
 * tables differ from the meta-object's, it searches the meta-object and stores a new description
 * from describe.
 */
#include "platform/found_method.h"

#include <QLatin1StringView>
#include <QMetaMethod>
#include <unordered_map>

namespace orvo::platform {

namespace {

bool callable(const QMetaMethod& m, const QString& name, qsizetype argc) {
    return m.methodType() != QMetaMethod::Signal && m.access() == QMetaMethod::Public &&
           m.parameterCount() == argc && sameMemberName(m.name(), name);
}

int searchMethod(const QMetaObject* meta, const QString& name, qsizetype argc) {
    // Searching from the highest index lets a subclass's method win over a base class's method of
    // the same name, and among overloads with the same count the last declared wins.
    for (int i = meta->methodCount() - 1; i >= 0; --i)
        if (callable(meta->method(i), name, argc))
            return i;
    return -1;
}

QMetaType parameterType(const QMetaMethod& m, int i) {
    // When the meta type is not known, the type name with its '&' removed is looked up: "QString&"
    // gives QString.
    QMetaType type = m.parameterMetaType(i);
    if (type.isValid())
        return type;
    QByteArray name = m.parameterTypes().value(i);
    while (name.endsWith('&'))
        name.chop(1);
    return QMetaType::fromName(name);
}

FoundMethod describe(const QMetaObject* meta, int index) {
    const QMetaMethod m = meta->method(index);
    FoundMethod found;
    found.index = index;
    found.argc = m.parameterCount();
    found.returnType = m.returnMetaType();
    found.returnsVariant = found.returnType.id() == QMetaType::QVariant;
    // A Void or invalid return type sets neither flag.
    found.returnsValue = found.returnType.isValid() && found.returnType.id() != QMetaType::Void &&
                         !found.returnsVariant;
    for (int i = 0; i < found.argc; ++i)
        found.parameters[size_t(i)] = parameterType(m, i);
    // Kept so sameClass can tell whether the meta-object at this address still has the same
    // tables.
    found.data = meta->d.data;
    found.stringdata = meta->d.stringdata;
    found.metaTypes = meta->d.metaTypes;
    return found;
}

// A class of a library unloaded since may have left its address to another,
// whose tables then lie elsewhere.
bool sameClass(const QMetaObject* meta, const FoundMethod& found) {
    return meta->d.data == found.data && meta->d.stringdata == found.stringdata &&
           meta->d.metaTypes == found.metaTypes;
}

struct MethodKey {
    const QMetaObject* meta;
    QString name;
    qsizetype argc;
    bool operator==(const MethodKey&) const = default;
};

struct MethodKeyHash {
    size_t operator()(const MethodKey& key) const {
        return qHashMulti(0, key.meta, key.name, key.argc);
    }
};

// Nodes of an unordered map stay where they are while others are added.
using MethodMap = std::unordered_map<MethodKey, FoundMethod, MethodKeyHash>;

} // namespace

bool sameMemberName(const QByteArray& a, const QString& b) {
    return QLatin1StringView(a).compare(b, Qt::CaseInsensitive) == 0;
}

const FoundMethod* findMethod(const QMetaObject* meta, const QString& name, qsizetype argc) {
    // Each thread has its own cache, so lookups need no lock.
    thread_local MethodMap found;
    // The last method found answers a run of calls without hashing the name.
    thread_local MethodMap::value_type* last = nullptr;
    MethodMap::value_type* entry = nullptr;
    // The pointer and count are compared before the name, the costlier check.
    if (last && meta == last->first.meta && argc == last->first.argc && name == last->first.name) {
        entry = last;
    } else {
        const auto it = found.find(MethodKey{meta, name, argc});
        entry = it == found.end() ? nullptr : &*it;
    }
    if (!entry || !sameClass(meta, entry->second)) {
        const int index = searchMethod(meta, name, argc);
        // Misses are not cached, so each lookup of an absent method searches again.
        if (index < 0)
            return nullptr;
        // insert_or_assign overwrites a stale entry in place.
        entry = &*found.insert_or_assign(MethodKey{meta, name, argc}, describe(meta, index)).first;
    }
    last = entry;
    // The pointer is to the map's own node, whose description a later lookup of the same key may
    // overwrite.
    return &entry->second;
}

} // namespace orvo::platform

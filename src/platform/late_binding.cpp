#include "platform/late_binding.h"

#include "platform/error.h"
#include "platform/late_binding_numbers.h"
#include "platform/object_ref.h"
#include "platform/shared_qobject.h"

#include <QHash>
#include <QLatin1StringView>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QVarLengthArray>
#include <array>

namespace orvo::platform {

namespace {

constexpr int MaxArgs = 10;

[[noreturn]] void raiseNoMember(const QString& name) {
    throw Error(errnum::NoSuchMember, QStringLiteral("late binding"),
                QStringLiteral("Object doesn't support this property or method: ") + name);
}

[[noreturn]] void raiseObjectRequired(const QString& name) {
    throw Error(errnum::ObjectRequired, QStringLiteral("late binding"),
                QStringLiteral("Object required: ") + name);
}

bool sameName(const QByteArray& a, const QString& b) {
    return QLatin1StringView(a).compare(b, Qt::CaseInsensitive) == 0;
}

// The meta object and the address of the value a target stands for.
struct Target {
    const QMetaObject* meta = nullptr;
    QObject* object = nullptr;
    const void* gadget = nullptr;
};

Target resolve(const QVariant& target) {
    Target t;
    if (QObject* obj = toObject(target)) {
        t.object = obj;
        t.meta = obj->metaObject();
    } else if (target.metaType().flags() & QMetaType::IsGadget) {
        t.meta = target.metaType().metaObject();
        t.gadget = target.constData();
    }
    return t;
}

bool callable(const QMetaMethod& m, const QString& name, qsizetype argc) {
    return m.methodType() != QMetaMethod::Signal && m.access() == QMetaMethod::Public &&
           m.parameterCount() == argc && sameName(m.name(), name);
}

int searchMethod(const QMetaObject* meta, const QString& name, qsizetype argc) {
    for (int i = meta->methodCount() - 1; i >= 0; --i)
        if (callable(meta->method(i), name, argc))
            return i;
    return -1;
}

// Methods found, by class, name as spelt by the caller and argument count:
// the read cycle calls "UpdateValue" on every registrant in every cycle.
struct MethodKey {
    const QMetaObject* meta;
    QString name;
    qsizetype argc;
    bool operator==(const MethodKey&) const = default;
};

size_t qHash(const MethodKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.meta, key.name, key.argc);
}

int findMethod(const QMetaObject* meta, const QString& name, qsizetype argc) {
    thread_local QHash<MethodKey, int> found;
    // The last method found answers a run of calls without hashing the name.
    thread_local MethodKey lastKey{nullptr, {}, 0};
    thread_local int lastIndex = -1;
    int index = -1;
    if (meta == lastKey.meta && argc == lastKey.argc && name == lastKey.name) {
        index = lastIndex;
    } else {
        const auto it = found.constFind(MethodKey{meta, name, argc});
        if (it != found.cend())
            index = it.value();
    }
    // Checked again on use: an unloaded library's class may have left its
    // address to another.
    if (index < 0 || index >= meta->methodCount() || !callable(meta->method(index), name, argc)) {
        index = searchMethod(meta, name, argc);
        if (index < 0)
            return index;
        found.insert(MethodKey{meta, name, argc}, index);
    }
    lastKey = MethodKey{meta, name, argc};
    lastIndex = index;
    return index;
}

int findProperty(const QMetaObject* meta, const QString& name) {
    for (int i = meta->propertyCount() - 1; i >= 0; --i)
        if (sameName(meta->property(i).name(), name))
            return i;
    return -1;
}

// A parameter taken by non-const reference has no meta type of its own; its
// value type stands for it.
QMetaType parameterType(const QMetaMethod& m, int i) {
    QMetaType type = m.parameterMetaType(i);
    if (type.isValid())
        return type;
    QByteArray name = m.parameterTypes().value(i);
    while (name.endsWith('&'))
        name.chop(1);
    return QMetaType::fromName(name);
}

bool isCounted(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<ObjectRef>();
}

// An object that std::shared_ptr owns leaves a call as a counted reference.
QVariant holdShared(const QVariant& value) {
    if (!(value.metaType().flags() & QMetaType::PointerToQObject))
        return value;
    auto* shared = qobject_cast<SharedQObject*>(toObject(value));
    std::shared_ptr<QObject> share = shared ? shared->sharedObject() : nullptr;
    return share ? QVariant::fromValue(ObjectRef(std::move(share))) : value;
}

// An object parameter takes the object a reference or a pointer stands for.
QVariant objectArgument(const QVariant& value, QMetaType type, const QString& member) {
    QObject* object = toObject(value);
    if (type.metaObject() && !object->metaObject()->inherits(type.metaObject()))
        throw Error(errnum::TypeMismatch, QStringLiteral("late binding"),
                    QStringLiteral("Type mismatch in a call of ") + member);
    return QVariant(type, &object);
}

QVariant callMethod(const Target& t, int index, const QString& member, QVariantList& args) {
    const QMetaMethod m = t.meta->method(index);
    const QMetaType returnType = m.returnMetaType();
    // A member returning QVariant writes into the result itself, not into a
    // QVariant held inside it.
    const bool returnsVariant = returnType.id() == QMetaType::QVariant;
    QVariant result;
    if (returnType.isValid() && returnType.id() != QMetaType::Void && !returnsVariant)
        result = QVariant(returnType, nullptr);

    // An argument that already has the parameter's type is passed as it is,
    // so what the member writes into it arrives without a copy; others are
    // converted into storage and written back after the call.
    // Sized to the call: the read cycle makes one call per registrant.
    QVarLengthArray<QVariant, MaxArgs> storage(args.size());
    std::array<bool, MaxArgs> converted{};
    std::array<void*, MaxArgs + 1> argv{};
    argv[0] =
        returnsVariant ? static_cast<void*>(&result) : (result.isValid() ? result.data() : nullptr);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const auto n = static_cast<size_t>(i);
        const QMetaType type = parameterType(m, static_cast<int>(i));
        if (type.id() == QMetaType::QVariant) {
            argv[n + 1] = &args[i];
        } else if (args[i].metaType() == type) {
            argv[n + 1] = args[i].data();
        } else {
            storage[i] = isObject(args[i]) && (type.flags() & QMetaType::PointerToQObject)
                             ? objectArgument(args[i], type, member)
                             : convertArgument(args[i], type, member);
            converted[n] = true;
            argv[n + 1] = storage[i].data();
        }
    }
    if (t.object)
        t.object->qt_metacall(QMetaObject::InvokeMetaMethod, index, argv.data());
    else if (!args.isEmpty() ||
             !m.invokeOnGadget(const_cast<void*>(t.gadget),
                               QGenericReturnArgument(returnType.name(), argv[0])))
        raiseNoMember(member); // value types answer properties and plain getters only
    // A counted reference handed in stays one unless the member replaced it.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const auto n = static_cast<size_t>(i);
        if (converted[n] && (!isCounted(args[i]) || toObject(storage[i]) != toObject(args[i])))
            args[i] = storage[i];
    }
    return holdShared(result);
}

} // namespace

bool isFlagTrue(const QVariant& value) {
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n == -1;
}

bool isObject(const QVariant& value) {
    return toObject(value) != nullptr;
}

QObject* toObject(const QVariant& value) {
    if (isCounted(value))
        return static_cast<const ObjectRef*>(value.constData())->get();
    if (!value.isValid() || !(value.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    return *static_cast<QObject* const*>(value.constData());
}

QVariant fromObject(QObject* object) {
    return QVariant::fromValue(object);
}

QVariant invoke(const QVariant& target, const QString& member, QVariantList& args) {
    const Target t = resolve(target);
    if (!t.meta)
        raiseObjectRequired(member);
    if (args.size() > MaxArgs)
        raiseNoMember(member);
    const int index = findMethod(t.meta, member, args.size());
    if (index >= 0)
        return callMethod(t, index, member, args);
    if (args.isEmpty())
        return getProperty(target, member);
    if (args.size() == 1 && t.object) {
        setProperty(t.object, member, args.front());
        return {};
    }
    raiseNoMember(member);
}

QVariant invoke(const QVariant& target, const QString& member, QVariantList&& args) {
    return invoke(target, member, args);
}

QVariant invoke(QObject* target, const QString& member, QVariantList& args) {
    // A method found on the object is called straight away; everything else
    // takes the general way.
    if (target && args.size() <= MaxArgs) {
        const Target t{target->metaObject(), target, nullptr};
        const int index = findMethod(t.meta, member, args.size());
        if (index >= 0)
            return callMethod(t, index, member, args);
    }
    return invoke(fromObject(target), member, args);
}

QVariant invoke(QObject* target, const QString& member, QVariantList&& args) {
    return invoke(fromObject(target), member, args);
}

QVariant getProperty(const QVariant& target, const QString& name) {
    const Target t = resolve(target);
    if (!t.meta)
        raiseObjectRequired(name);
    const int p = findProperty(t.meta, name);
    if (p >= 0 && t.meta->property(p).isReadable()) {
        const QMetaProperty prop = t.meta->property(p);
        return holdShared(t.object ? prop.read(t.object) : prop.readOnGadget(t.gadget));
    }
    const int m = findMethod(t.meta, name, 0);
    if (m < 0)
        raiseNoMember(name);
    QVariantList none;
    return callMethod(t, m, name, none);
}

void setProperty(QObject* target, const QString& name, const QVariant& value) {
    if (!target)
        raiseObjectRequired(name);
    const QMetaObject* meta = target->metaObject();
    const int p = findProperty(meta, name);
    if (p >= 0 && meta->property(p).isWritable()) {
        const QMetaProperty prop = meta->property(p);
        if (!prop.write(target, convertArgument(value, prop.metaType(), name)))
            raiseNoMember(name);
        return;
    }
    const int m = findMethod(meta, name, 1);
    if (m < 0)
        raiseNoMember(name);
    QVariantList args{value};
    callMethod(Target{meta, target, nullptr}, m, name, args);
}

bool hasMember(const QVariant& target, const QString& name) {
    const Target t = resolve(target);
    if (!t.meta)
        return false;
    if (findProperty(t.meta, name) >= 0)
        return true;
    for (int i = 0; i < t.meta->methodCount(); ++i)
        if (sameName(t.meta->method(i).name(), name))
            return true;
    return false;
}

} // namespace orvo::platform

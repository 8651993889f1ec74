#include "platform/late_binding.h"

#include "platform/error.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <array>
#include <vector>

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
    return QString::fromLatin1(a).compare(b, Qt::CaseInsensitive) == 0;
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

int findMethod(const QMetaObject* meta, const QString& name, qsizetype argc) {
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal || m.access() != QMetaMethod::Public)
            continue;
        if (m.parameterCount() == argc && sameName(m.name(), name))
            return i;
    }
    return -1;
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

QVariant convertArgument(const QVariant& value, QMetaType type, const QString& member) {
    if (type.id() == QMetaType::QVariant)
        return value;
    QVariant converted = value;
    if (!converted.convert(type))
        throw Error(errnum::TypeMismatch, QStringLiteral("late binding"),
                    QStringLiteral("Type mismatch in a call of ") + member);
    return converted;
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

    std::vector<QVariant> storage;
    storage.reserve(static_cast<size_t>(args.size()));
    std::array<void*, MaxArgs + 1> argv{};
    argv[0] =
        returnsVariant ? static_cast<void*>(&result) : (result.isValid() ? result.data() : nullptr);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QMetaType type = parameterType(m, static_cast<int>(i));
        storage.push_back(convertArgument(args[i], type, member));
        QVariant& slot = storage.back();
        argv[static_cast<size_t>(i) + 1] = type.id() == QMetaType::QVariant ? &slot : slot.data();
    }
    if (t.object)
        t.object->qt_metacall(QMetaObject::InvokeMetaMethod, index, argv.data());
    else if (!args.isEmpty() ||
             !m.invokeOnGadget(const_cast<void*>(t.gadget),
                               QGenericReturnArgument(returnType.name(), argv[0])))
        raiseNoMember(member); // value types answer properties and plain getters only
    for (qsizetype i = 0; i < args.size(); ++i)
        args[i] = storage[static_cast<size_t>(i)];
    return result;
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
        return t.object ? prop.read(t.object) : prop.readOnGadget(t.gadget);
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

#include "platform/late_binding.h"

#include "platform/error.h"
#include "platform/found_method.h"
#include "platform/late_binding_numbers.h"
#include "platform/object_ref.h"
#include "platform/shared_qobject.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVarLengthArray>
#include <array>

namespace orvo::platform {

namespace {

[[noreturn]] void raiseNoMember(const QString& name) {
    throw Error(errnum::NoSuchMember, QStringLiteral("late binding"),
                QStringLiteral("Object doesn't support this property or method: ") + name);
}

[[noreturn]] void raiseObjectRequired(const QString& name) {
    throw Error(errnum::ObjectRequired, QStringLiteral("late binding"),
                QStringLiteral("Object required: ") + name);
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

int findProperty(const QMetaObject* meta, const QString& name) {
    for (int i = meta->propertyCount() - 1; i >= 0; --i)
        if (sameMemberName(meta->property(i).name(), name))
            return i;
    return -1;
}

bool isCounted(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<ObjectRef>();
}

// An object that std::shared_ptr owns leaves a call as a counted reference.
QVariant holdShared(QVariant value) {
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

// Arguments converted to their parameter's type for a call.
struct Converted {
    // Sized only when an argument needs converting.
    QVarLengthArray<QVariant, MaxCallArgs> storage;
    std::array<bool, MaxCallArgs> used{};
};

// Where each argument reaches the member: an argument that already has the
// parameter's type is passed as it is, so what the member writes into it
// arrives without a copy; others are converted, and written back after the
// call.
void prepareArguments(const FoundMethod& found, const QString& member, QVariantList& args,
                      Converted& converted, void** argv) {
    auto& storage = converted.storage;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QMetaType type = found.parameters[size_t(i)];
        if (type.id() == QMetaType::QVariant) {
            argv[i] = &args[i];
        } else if (args[i].metaType() == type) {
            argv[i] = args[i].data();
        } else {
            if (storage.isEmpty())
                storage.resize(args.size());
            storage[i] = isObject(args[i]) && (type.flags() & QMetaType::PointerToQObject)
                             ? objectArgument(args[i], type, member)
                             : convertArgument(args[i], type, member);
            converted.used[size_t(i)] = true;
            argv[i] = storage[i].data();
        }
    }
}

// A counted reference handed in stays one unless the member replaced it.
void writeBack(const Converted& converted, QVariantList& args) {
    const auto& storage = converted.storage;
    for (qsizetype i = 0; i < storage.size(); ++i)
        if (converted.used[size_t(i)] &&
            (!isCounted(args[i]) || toObject(storage[i]) != toObject(args[i])))
            args[i] = storage[i];
}

// What the call needs from the method is read before the member runs: the
// member may call by name itself.
QVariant callMethod(const Target& t, const FoundMethod& found, const QString& member,
                    QVariantList& args) {
    const int index = found.index;
    const QMetaType returnType = found.returnType;
    QVariant result;
    if (found.returnsValue)
        result = QVariant(returnType, nullptr);
    // Left unset past the arguments: the member reads no further.
    std::array<void*, MaxCallArgs + 1> argv;
    argv[0] = found.returnsVariant ? static_cast<void*>(&result)
                                   : (result.isValid() ? result.data() : nullptr);
    Converted converted;
    prepareArguments(found, member, args, converted, argv.data() + 1);
    if (t.object)
        t.object->qt_metacall(QMetaObject::InvokeMetaMethod, index, argv.data());
    else if (!args.isEmpty() ||
             !t.meta->method(index).invokeOnGadget(
                 const_cast<void*>(t.gadget), QGenericReturnArgument(returnType.name(), argv[0])))
        raiseNoMember(member); // value types answer properties and plain getters only
    writeBack(converted, args);
    return holdShared(std::move(result));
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
    if (args.size() > MaxCallArgs)
        raiseNoMember(member);
    if (const FoundMethod* found = findMethod(t.meta, member, args.size()))
        return callMethod(t, *found, member, args);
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
    if (target && args.size() <= MaxCallArgs) {
        const Target t{target->metaObject(), target, nullptr};
        if (const FoundMethod* found = findMethod(t.meta, member, args.size()))
            return callMethod(t, *found, member, args);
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
    const FoundMethod* found = findMethod(t.meta, name, 0);
    if (!found)
        raiseNoMember(name);
    QVariantList none;
    return callMethod(t, *found, name, none);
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
    const FoundMethod* found = findMethod(meta, name, 1);
    if (!found)
        raiseNoMember(name);
    QVariantList args{value};
    callMethod(Target{meta, target, nullptr}, *found, name, args);
}

bool hasMember(const QVariant& target, const QString& name) {
    const Target t = resolve(target);
    if (!t.meta)
        return false;
    if (findProperty(t.meta, name) >= 0)
        return true;
    for (int i = 0; i < t.meta->methodCount(); ++i)
        if (sameMemberName(t.meta->method(i).name(), name))
            return true;
    return false;
}

} // namespace orvo::platform

#pragma once

#include "platform/error.h"

#include <QObject>
#include <QString>
#include <memory>

namespace orvo {

// Objects that cross the plug-in contract as QObject* are owned by
// std::shared_ptr on the C++ side. A member that keeps an object handed in by
// name takes a share of it; an object that no shared_ptr owns (or one of the
// wrong class) cannot be kept and is refused.
[[noreturn]] inline void raiseObjectRequired(const char* source) {
    throw Error(errnum::ObjectRequired, QString::fromLatin1(source),
                QStringLiteral("Object required"));
}

// Refuses an empty pointer where an object must be given.
template <class Pointer> const Pointer& requireObject(const Pointer& object, const char* source) {
    if (!object)
        raiseObjectRequired(source);
    return object;
}

template <class T> std::shared_ptr<T> sharedFrom(QObject* object, const char* source) {
    if (!object)
        raiseObjectRequired(source);
    T* typed = qobject_cast<T*>(object);
    std::shared_ptr<T> shared = typed ? typed->weak_from_this().lock() : nullptr;
    if (!shared)
        throw Error(errnum::TypeMismatch, QString::fromLatin1(source),
                    QStringLiteral("Type mismatch"));
    return shared;
}

} // namespace orvo

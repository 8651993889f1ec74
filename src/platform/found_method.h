#pragma once

#include <QMetaObject>
#include <QMetaType>
#include <QString>
#include <array>

namespace orvo::platform {

// The most arguments a call by name passes.
inline constexpr int MaxCallArgs = 10;

// A public, non-signal method that a call by name reaches, with what a call
// needs from it read once: the read cycle calls "UpdateValue" on every
// registrant in every cycle.
struct FoundMethod {
    int index = -1;
    int argc = 0;
    QMetaType returnType;
    // The result arrives in a QVariant of the return type; a member returning
    // QVariant writes into the result itself instead.
    bool returnsValue = false;
    bool returnsVariant = false;
    // A parameter taken by non-const reference stands as its value type.
    std::array<QMetaType, MaxCallArgs> parameters{};
    // The tables of the class it was found in.
    const uint* data = nullptr;
    const uint* stringdata = nullptr;
    const QtPrivate::QMetaTypeInterface* const* metaTypes = nullptr;
};

// Member names match without regard to case.
bool sameMemberName(const QByteArray& a, const QString& b);

// The callable method of that name taking argc arguments, the last declared
// first; null when there is none. Found methods are kept per class, name as
// spelt and argument count; what is returned stays valid until the next call.
const FoundMethod* findMethod(const QMetaObject* meta, const QString& name, qsizetype argc);

} // namespace orvo::platform

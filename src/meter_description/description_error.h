#pragma once

#include "platform/error.h"

#include <QString>

namespace orvo::description {

// Raised when a member needs an object that has not been set or found
// (the meter type before identification, a table the file lacks).
inline constexpr int ObjectNotSet = 91;

[[noreturn]] inline void raise(int number, const char* source, const QString& description) {
    throw Error(number, QString::fromLatin1(source), description);
}

[[noreturn]] inline void raiseMissing(const char* source, const QString& what) {
    raise(ObjectNotSet, source, what);
}

[[noreturn]] inline void raiseOverflow(const char* source) {
    raise(errnum::Overflow, source, QStringLiteral("Overflow"));
}

[[noreturn]] inline void raiseOutOfRange(const char* source) {
    raise(errnum::SubscriptOutOfRange, source, QStringLiteral("Subscript out of range"));
}

} // namespace orvo::description

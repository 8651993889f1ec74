#pragma once

#include <QString>

namespace orvo::platform {

// How the reason that the owner of a queued write hears through
// "WriteFailed" begins when an attempt went out and no answer came back: the
// meter may hold the bytes, and only a read tells. The router writes it, a
// plug-in reads it: one text for both sides of the contract.
inline const QString OutcomeUnknownPrefix = QStringLiteral("Outcome unknown: ");

} // namespace orvo::platform

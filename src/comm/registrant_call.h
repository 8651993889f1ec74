#pragma once

// Calls the router makes into its registrants (plug-ins): what a call raised
// is kept as text, so that one registrant's error never ends the cycle or the
// connection for the others.
#include "platform/error.h"

#include <QObject>
#include <QString>
#include <exception>
#include <optional>

namespace orvo::registrants {

// How a registrant is named in the log; built only when a call fails.
inline QString name(const QObject* registrant) {
    if (!registrant)
        return QStringLiteral("a registrant that is gone");
    const QString objectName = registrant->objectName();
    return objectName.isEmpty() ? QString::fromLatin1(registrant->metaObject()->className())
                                : objectName;
}

// What call raised, as text; nothing when it returned.
template <typename Call> std::optional<QString> errorOf(Call&& call) {
    try {
        call();
        return std::nullopt;
    } catch (const Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("an unknown error");
    }
}

// The log's line for it: "UpdateValue of clsValue raised an error: ...".
inline QString raisedText(const QString& member, const QString& who, const QString& error) {
    return QStringLiteral("%1 of %2 raised an error: %3").arg(member, who, error);
}

} // namespace orvo::registrants

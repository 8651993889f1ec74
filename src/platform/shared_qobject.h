#pragma once

#include <QObject>
#include <memory>

namespace orvo::platform {

// An object owned through std::shared_ptr that a call by name hands out as a
// counted reference (ObjectRef) rather than as a bare pointer. Found with
// qobject_cast, which works across plug-in libraries.
class SharedQObject {
public:
    virtual ~SharedQObject() = default;
    // A share of this object; empty when no std::shared_ptr owns it.
    virtual std::shared_ptr<QObject> sharedObject() = 0;
};

} // namespace orvo::platform

#define ORVO_SHARED_QOBJECT_IID "orvo.platform.SharedQObject"
Q_DECLARE_INTERFACE(orvo::platform::SharedQObject, ORVO_SHARED_QOBJECT_IID)

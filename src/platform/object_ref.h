#pragma once

#include <QMetaType>
#include <QObject>
#include <memory>

namespace orvo::platform {

// A counted reference to an object handed out by name: while a QVariant
// holding one exists, the object stays alive, whoever else lets go of it.
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(std::shared_ptr<QObject> object) : m_object(std::move(object)) {}

    QObject* get() const { return m_object.get(); }

private:
    std::shared_ptr<QObject> m_object;
};

} // namespace orvo::platform

Q_DECLARE_METATYPE(orvo::platform::ObjectRef)

#pragma once

#include "platform/shared_qobject.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <memory>

namespace orvo {

// One named value of a definition file: a variable, or a field of a table row
// named by its column. Owned through std::shared_ptr; plug-ins reach it by
// name as a counted reference.
class clsDefinitionVar : public QObject,
                         public std::enable_shared_from_this<clsDefinitionVar>,
                         public platform::SharedQObject {
    Q_OBJECT
    Q_INTERFACES(orvo::platform::SharedQObject)
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(QVariant data READ data WRITE setData)
    Q_PROPERTY(short VarIsNumeric READ VarIsNumeric)

public:
    std::shared_ptr<QObject> sharedObject() override { return weak_from_this().lock(); }

    clsDefinitionVar() = default;
    // Named and typed in one step, as the loader builds its values.
    clsDefinitionVar(QString name, QStringView text);

    QString Name() const { return m_name; }
    void setName(const QString& N) { m_name = N; }

    QVariant data() const { return m_data; }
    // Stores the value and types it (definition_value.h).
    void setData(const QVariant& value);

    // Flag: -1 when the value last assigned read as a number.
    short VarIsNumeric() const;
    bool isNumeric() const { return m_numeric; }

private:
    QString m_name;
    QVariant m_data;
    bool m_numeric = false;
};

} // namespace orvo

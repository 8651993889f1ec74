#pragma once

#include "platform/shared_qobject.h"

#include "meter_description/memory_location.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace orvo {

class clsDefinitionTableRow;

// One resolved memory-map variable: where a function lives in the meter's
// memory, with its function row for the presentation columns. It keeps both
// rows alive, so it stays valid when the meter model is replaced.
class clsMemMapVar : public QObject,
                     public std::enable_shared_from_this<clsMemMapVar>,
                     public platform::SharedQObject {
    Q_OBJECT
    Q_INTERFACES(orvo::platform::SharedQObject)
    Q_PROPERTY(QString TableName READ TableName)
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(qint32 Address READ Address)
    Q_PROPERTY(quint8 Size READ Size)
    Q_PROPERTY(short Signed READ Signed)
    Q_PROPERTY(short RAM READ RAM)

public:
    std::shared_ptr<QObject> sharedObject() override { return weak_from_this().lock(); }

    explicit clsMemMapVar(QObject* parent = nullptr);
    ~clsMemMapVar() override;

    // Members called by name.
    Q_INVOKABLE void setTypeTableRow(QObject* Row, const QString& Name);
    // Property put: reads the five map columns; on a failure nothing changes.
    Q_INVOKABLE void MapTableRow(QObject* Row);
    // The function row's field in column Name; raises an error without one.
    Q_INVOKABLE QVariant getVar(const QString& Name) const;
    QString TableName() const { return m_tableName; }
    QString Name() const { return m_location.name; }
    qint32 Address() const { return m_location.address; }
    quint8 Size() const { return m_location.size; }
    short Signed() const; // flag
    short RAM() const;    // flag

    // The same for C++ callers.
    void setTypeTableRow(std::shared_ptr<clsDefinitionTableRow> row, const QString& tableName);
    void setMapRow(std::shared_ptr<clsDefinitionTableRow> row);
    const MemoryLocation& location() const { return m_location; }
    bool isSigned() const { return m_location.isSigned; }
    bool isRam() const { return m_location.ram; }

private:
    std::shared_ptr<clsDefinitionTableRow> m_functionRow;
    std::shared_ptr<clsDefinitionTableRow> m_mapRow;
    QString m_tableName;
    MemoryLocation m_location;
};

} // namespace orvo

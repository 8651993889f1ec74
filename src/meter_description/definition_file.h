#pragma once

#include "platform/shared_qobject.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <memory>
#include <vector>

namespace orvo {

class clsDefinitionTable;
class clsDefinitionVar;

// A parsed definition file: its variables and tables in file order. Owned
// through std::shared_ptr; it owns shares of its variables and tables.
class clsDefinitionFile : public QObject,
                          public std::enable_shared_from_this<clsDefinitionFile>,
                          public platform::SharedQObject {
    Q_OBJECT
    Q_INTERFACES(orvo::platform::SharedQObject)

public:
    clsDefinitionFile();
    ~clsDefinitionFile() override;

    std::shared_ptr<QObject> sharedObject() override { return weak_from_this().lock(); }

    // Members called by name. getValue gives false on a miss; getTable gives
    // the table (a plain pointer lives as long as this file; a call by name
    // hands out a counted reference) or nothing.
    Q_INVOKABLE void AddVar(QObject* Var);
    Q_INVOKABLE void AddTable(QObject* Table);
    Q_INVOKABLE QVariant getValue(const QString& Name) const;
    Q_INVOKABLE QObject* getTable(const QString& Name) const;

    // The same for C++ callers. Adding a 32,768th entry raises error 6.
    void addVar(std::shared_ptr<clsDefinitionVar> var);
    void addTable(std::shared_ptr<clsDefinitionTable> table);
    std::shared_ptr<clsDefinitionTable> table(QStringView name) const;
    const std::vector<std::shared_ptr<clsDefinitionVar>>& variables() const { return m_vars; }
    const std::vector<std::shared_ptr<clsDefinitionTable>>& tables() const { return m_tables; }
    // The file it was read from, for messages; empty when built in memory.
    const QString& origin() const { return m_origin; }
    void setOrigin(const QString& path) { m_origin = path; }

private:
    QString m_origin;
    std::vector<std::shared_ptr<clsDefinitionVar>> m_vars;
    std::vector<std::shared_ptr<clsDefinitionTable>> m_tables;
};

} // namespace orvo

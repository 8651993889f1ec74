#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace orvo {

class clsDefinitionFile;
class clsDefinitionTable;
class clsDefinitionTableRow;

// The memory map of a meter: its MemMap definition file.
class clsMemMap : public QObject {
    Q_OBJECT

public:
    explicit clsMemMap(QObject* parent = nullptr);
    ~clsMemMap() override;

    // Members called by name. Objects returned live as long as the file; a
    // call by name hands them out as counted references.
    Q_INVOKABLE void setDefinitionFile(QObject* DF);
    // A value holding the row, or holding nothing; raises an error when the
    // file has no table TableName.
    Q_INVOKABLE QVariant getTableRow(const QString& TableName, const QString& Identifier) const;
    Q_INVOKABLE short DoesTableExist(const QString& TableName) const; // flag
    Q_INVOKABLE QObject* getTable(const QString& Name) const;

    // The same for C++ callers.
    void setDefinitionFile(std::shared_ptr<clsDefinitionFile> file);
    std::shared_ptr<clsDefinitionTableRow> tableRow(const QString& tableName,
                                                    const QString& identifier) const;
    bool hasTable(const QString& tableName) const;
    std::shared_ptr<clsDefinitionTable> table(const QString& name) const;

private:
    const clsDefinitionFile& file() const;

    std::shared_ptr<clsDefinitionFile> m_file;
};

} // namespace orvo

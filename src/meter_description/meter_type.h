#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace orvo {

class clsDefinitionFile;
class clsDefinitionTable;
class clsMemMap;
class clsMemMapVar;

// The meter type the meter reports: its Type definition file and its memory map.
class clsMeterType : public QObject {
    Q_OBJECT

public:
    explicit clsMeterType(QObject* parent = nullptr);
    ~clsMeterType() override;

    // Members called by name. Tables are borrowed from the files; a variable
    // from getMemMapVar is a child of this object.
    Q_INVOKABLE void setDefinitionFile(QObject* DF);
    Q_INVOKABLE QVariant getValue(const QString& Name) const;
    Q_INVOKABLE void MemMap(QObject* DF); // property put
    Q_INVOKABLE QObject* getTable(const QString& Name) const;
    Q_INVOKABLE QObject* getMemMapVar(const QString& Name);

    // The same for C++ callers.
    void setDefinitionFile(std::shared_ptr<clsDefinitionFile> file);
    void setMemMap(std::shared_ptr<clsDefinitionFile> file);
    std::shared_ptr<clsDefinitionTable> table(const QString& name) const;
    // Resolves a function name ("CO2", "EnabledBits::Alarm"): nothing when
    // the function or its map row is missing; errors for missing tables and
    // columns. The caller owns the result.
    std::unique_ptr<clsMemMapVar> memMapVar(const QString& name) const;

private:
    const clsDefinitionFile& typeFile() const;
    const clsMemMap& memMap() const;

    std::shared_ptr<clsDefinitionFile> m_file;
    std::unique_ptr<clsMemMap> m_memMap;
};

} // namespace orvo

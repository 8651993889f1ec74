#pragma once

#include <QHash>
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

    // Members called by name. Tables live as long as their file, a variable
    // from getMemMapVar as long as this meter type; a call by name hands
    // either out as a counted reference that keeps it alive past both.
    Q_INVOKABLE void setDefinitionFile(QObject* DF);
    Q_INVOKABLE QVariant getValue(const QString& Name) const;
    Q_INVOKABLE void MemMap(QObject* DF); // property put
    Q_INVOKABLE QObject* getTable(const QString& Name) const;
    Q_INVOKABLE QObject* getMemMapVar(const QString& Name);

    // The same for C++ callers.
    void setDefinitionFile(std::shared_ptr<clsDefinitionFile> file);
    void setMemMap(std::shared_ptr<clsDefinitionFile> file);
    // The Type file's path, for messages.
    QString origin() const;
    std::shared_ptr<clsDefinitionTable> table(const QString& name) const;
    // Resolves a function name ("CO2", "EnabledBits::Alarm"): nothing when
    // the function or its map row is missing; errors for missing tables and
    // columns. The caller owns the result.
    std::unique_ptr<clsMemMapVar> memMapVar(const QString& name) const;
    // The same, made once per name and memory map and kept here: holders of
    // a plain pointer keep a valid one for as long as this meter type lives,
    // and asking again adds nothing.
    std::shared_ptr<clsMemMapVar> sharedMemMapVar(const QString& name) const;

private:
    const clsDefinitionFile& typeFile() const;
    const clsMemMap& memMap() const;

    std::shared_ptr<clsDefinitionFile> m_file;
    std::unique_ptr<clsMemMap> m_memMap;
    mutable QHash<QString, std::shared_ptr<clsMemMapVar>> m_variables;
};

} // namespace orvo

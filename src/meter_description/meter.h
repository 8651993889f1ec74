#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>

namespace orvo {

class clsDefinitionFile;
class clsDefinitionTable;
class clsMemMapVar;
class clsMeterType;

// The connected meter as plug-ins see it: built from the Meter file when a
// meter is chosen, completed with the Type and MemMap files once the meter has
// identified itself. The host objects it keeps for plug-ins are not owned.
class clsMeter : public QObject {
    Q_OBJECT
    Q_PROPERTY(short PowerMode READ PowerMode)
    Q_PROPERTY(qint32 EEPROMSize READ EEPROMSize)
    Q_PROPERTY(qint32 RAMSize READ RAMSize)
    Q_PROPERTY(QObject* PluginHandler READ PluginHandler WRITE setPluginHandler)
    Q_PROPERTY(QObject* ConnectionRouter READ ConnectionRouter WRITE setConnectionRouter)
    Q_PROPERTY(QObject* MainClass READ MainClass WRITE setMainClass)

public:
    explicit clsMeter(QObject* parent = nullptr);
    ~clsMeter() override;

    // Members called by name. CheckCompatibility gives the same variable for
    // the same name while the meter type stands; it and the tables live as
    // long as the model, and a call by name hands them out as counted
    // references that keep them alive past it.
    Q_INVOKABLE QObject* CheckCompatibility(const QString& Name);
    Q_INVOKABLE QVariant GetConstant(const QString& Name) const;
    short PowerMode() const { return m_powerMode; }
    qint32 EEPROMSize() const;
    qint32 RAMSize() const;
    Q_INVOKABLE void MeterType(QObject* DF); // property put
    Q_INVOKABLE void MemMap(QObject* DF);    // property put
    Q_INVOKABLE void setDefinitionFile(QObject* DF);
    Q_INVOKABLE QObject* getTable(const QString& Name) const;
    Q_INVOKABLE QVariant getVarInTable(const QString& TableName, const QString& TableVarIdentifyer,
                                       const QString& Column) const;
    QObject* PluginHandler() const { return m_pluginHandler; }
    void setPluginHandler(QObject* ph) { m_pluginHandler = ph; }
    QObject* ConnectionRouter() const { return m_connectionRouter; }
    void setConnectionRouter(QObject* CR) { m_connectionRouter = CR; }
    QObject* MainClass() const { return m_mainClass; }
    void setMainClass(QObject* MC) { m_mainClass = MC; }

    // The same for C++ callers; the caller owns a variable it gets here.
    std::unique_ptr<clsMemMapVar> checkCompatibility(const QString& name) const;
    void setDefinitionFile(std::shared_ptr<clsDefinitionFile> meterFile);
    void setMeterType(std::shared_ptr<clsDefinitionFile> typeFile);
    void setMemMap(std::shared_ptr<clsDefinitionFile> memMapFile);
    std::shared_ptr<clsDefinitionTable> table(const QString& name) const;

private:
    const clsDefinitionFile& meterFile() const;
    const clsMeterType& meterType() const;
    bool isDisabled(const QString& name) const;
    qint32 memorySize(const char* name, qint32 least) const;

    short m_powerMode = 0;
    std::shared_ptr<clsDefinitionFile> m_meterFile;
    std::unique_ptr<clsMeterType> m_meterType;
    QPointer<QObject> m_connectionRouter;
    QPointer<QObject> m_pluginHandler;
    QPointer<QObject> m_mainClass;
};

} // namespace orvo

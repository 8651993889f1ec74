#pragma once

#include "platform/shared_qobject.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

namespace orvo {

class clsDefinitionVar;

// One data row of a definition table: its fields in column order, each named
// by its column. Owned through std::shared_ptr; a holder of a row keeps it
// valid after its table or file is gone.
class clsDefinitionTableRow : public QObject,
                              public std::enable_shared_from_this<clsDefinitionTableRow>,
                              public platform::SharedQObject {
    Q_OBJECT
    Q_INTERFACES(orvo::platform::SharedQObject)
    Q_PROPERTY(short VarCount READ VarCount)

public:
    std::shared_ptr<QObject> sharedObject() override { return weak_from_this().lock(); }

    // The row of the given fields, field i named head[i]. A field without a
    // column (beyond the head) is dropped: it could never be found by name.
    static std::shared_ptr<clsDefinitionTableRow> fromFields(const QStringList& head,
                                                             const QStringList& fields);
    // The same for a data line of a file, split at tabs (definition_text.h).
    static std::shared_ptr<clsDefinitionTableRow> fromLine(const QStringList& head,
                                                           QStringView line);

    // Members called by name. A field returned lives as long as this row, or
    // longer while someone keeps a share: a call by name hands out one.
    Q_INVOKABLE void AddElement(QObject* Var);
    Q_INVOKABLE QObject* getVar(short Index) const;
    Q_INVOKABLE QObject* getVarFromName(const QString& Name) const;
    short VarCount() const { return static_cast<short>(m_vars.size()); }

    // The same for C++ callers. var() raises error 9 outside the row, except
    // that position 0 of an empty row gives nothing.
    void addElement(std::shared_ptr<clsDefinitionVar> var);
    std::shared_ptr<clsDefinitionVar> var(qsizetype index) const;
    std::shared_ptr<clsDefinitionVar> varFromName(QStringView name) const;
    qsizetype varCount() const { return static_cast<qsizetype>(m_vars.size()); }

private:
    std::vector<std::shared_ptr<clsDefinitionVar>> m_vars;
};

} // namespace orvo

#pragma once

#include "platform/shared_qobject.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

namespace orvo {

class clsDefinitionTableRow;

// One named table of a definition file: its head (column names) and rows.
// Owned through std::shared_ptr.
//
// The loader hands each data row over as its line; the row object is built
// from it (split and typed) on first use and kept from then on, so a lookup
// returns the same object every time. A memory map of thousands of rows then
// loads at little more than the cost of reading its text.
class clsDefinitionTable : public QObject,
                           public std::enable_shared_from_this<clsDefinitionTable>,
                           public platform::SharedQObject {
    Q_OBJECT
    Q_INTERFACES(orvo::platform::SharedQObject)
    Q_PROPERTY(short RowCount READ RowCount)
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(QStringList Head READ Head WRITE setHead)

public:
    clsDefinitionTable();
    ~clsDefinitionTable() override;

    std::shared_ptr<QObject> sharedObject() override { return weak_from_this().lock(); }

    // Members called by name. A row returned lives as long as this table, or
    // longer while someone keeps a share: a call by name hands out one.
    Q_INVOKABLE void AddRow(QObject* Row);
    Q_INVOKABLE void AddRowFromStr(const QStringList& Row);
    Q_INVOKABLE QObject* getRow(const QString& Identifier) const;
    Q_INVOKABLE QObject* getRowByIndex(short Index) const;
    short RowCount() const { return static_cast<short>(m_rows.size()); }
    QString Name() const { return m_name; }
    void setName(const QString& N) { m_name = N; }
    QStringList Head() const { return m_head; }
    void setHead(const QStringList& H);

    // The same for C++ callers. Adding a 32,768th row raises error 6.
    void addRow(std::shared_ptr<clsDefinitionTableRow> row);
    void addRowFromLine(const QString& line);
    // The first row whose first field, read as text, equals identifier.
    std::shared_ptr<clsDefinitionTableRow> row(QStringView identifier) const;
    // Raises error 9 outside the table, except that position 0 of an empty
    // table gives nothing.
    std::shared_ptr<clsDefinitionTableRow> rowAt(qsizetype index) const;
    qsizetype rowCount() const { return static_cast<qsizetype>(m_rows.size()); }
    const QString& name() const { return m_name; }
    const QStringList& head() const { return m_head; }
    // The first field of each row as a whole number, for a table of
    // addresses; rows that hold none are left out rather than read as 0.
    QList<qint32> rowAddresses() const;

private:
    struct RowSlot {
        QString line;       // the data line while the row is not built
        qsizetype head = 0; // m_heads entry naming its columns
        std::shared_ptr<clsDefinitionTableRow> row;
    };

    void checkRoom() const;
    const std::shared_ptr<clsDefinitionTableRow>& built(RowSlot& slot) const;
    bool firstFieldEquals(const RowSlot& slot, QStringView identifier) const;

    QString m_name;
    QStringList m_head;
    // The heads that rows were added under, the current one last: a head set
    // after rows were added names only the rows added after it.
    std::vector<QStringList> m_heads;
    bool m_headPending = true;
    mutable std::vector<RowSlot> m_rows; // rows are built on first use
};

} // namespace orvo

/*
 * Keeps a definition table's rows as slots that hold either the raw data line or the built row
 * object, and builds the object on first lookup. addRowFromLine stores the current head in m_heads
 * only when a row is first added under it, and each slot refers to that entry, so a later setHead
 * does not rename earlier rows. Lookups by identifier compare the first field on the raw line,
 * without building rows that do not match.
 */
#include "meter_description/definition_table.h"

#include "meter_description/definition_limits.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_text.h"
#include "meter_description/definition_value.h"
#include "meter_description/definition_var.h"
#include "meter_description/description_error.h"
#include "meter_description/shared_object.h"
#include "platform/error.h"

namespace orvo {

namespace {

constexpr const char* Source = "clsDefinitionTable";

// The first field of a data line, as its value reads as text.
bool lineFieldEquals(QStringView line, QStringView identifier) {
    bool equal = false;
    forEachDefinitionField(line, [&](QStringView field) {
        if (field.startsWith(u"&H"))
            equal = valueToText(typeDefinitionText(field).data) == identifier;
        else
            equal = field == identifier;
        return false;
    });
    return equal;
}

} // namespace

clsDefinitionTable::clsDefinitionTable() = default;
clsDefinitionTable::~clsDefinitionTable() = default;

void clsDefinitionTable::AddRow(QObject* Row) {
    addRow(sharedFrom<clsDefinitionTableRow>(Row, Source));
}

// checkRoom runs before the row is built, so a full table raises before any work is done.
void clsDefinitionTable::AddRowFromStr(const QStringList& Row) {
    checkRoom();
    addRow(clsDefinitionTableRow::fromFields(m_head, Row));
}

QObject* clsDefinitionTable::getRow(const QString& Identifier) const {
    return row(Identifier).get();
}

QObject* clsDefinitionTable::getRowByIndex(short Index) const {
    return rowAt(Index).get();
}

void clsDefinitionTable::setHead(const QStringList& H) {
    m_head = H;
    m_headPending = true;
}

void clsDefinitionTable::addRow(std::shared_ptr<clsDefinitionTableRow> row) {
    requireObject(row, Source);
    checkRoom();
    m_rows.push_back(RowSlot{QString(), 0, std::move(row)});
}

void clsDefinitionTable::addRowFromLine(const QString& line) {
    checkRoom();
    // m_headPending starts true, so the first row stores a head even if setHead was never called,
    // in which case the stored head is empty.
    if (m_headPending) {
        m_heads.push_back(m_head);
        m_headPending = false;
    }
    // The slot refers to the last m_heads entry, the head current when the row was added.
    m_rows.push_back(RowSlot{line, static_cast<qsizetype>(m_heads.size()) - 1, nullptr});
}

std::shared_ptr<clsDefinitionTableRow> clsDefinitionTable::row(QStringView identifier) const {
    for (RowSlot& slot : m_rows)
        if (firstFieldEquals(slot, identifier))
            return built(slot);
    return nullptr;
}

std::shared_ptr<clsDefinitionTableRow> clsDefinitionTable::rowAt(qsizetype index) const {
    // Position 0 of an empty table returns null instead of raising error 9.
    if (m_rows.empty() && index == 0)
        return nullptr;
    if (index < 0 || index >= rowCount())
        description::raiseOutOfRange(Source);
    return built(m_rows[static_cast<size_t>(index)]);
}

void clsDefinitionTable::checkRoom() const {
    if (rowCount() >= MaxDefinitionEntries)
        description::raiseOverflow(Source);
}

// Builds the row under the slot's own head, then clears the line to free its text. m_rows is
// mutable, so const lookups can keep what they build.
const std::shared_ptr<clsDefinitionTableRow>& clsDefinitionTable::built(RowSlot& slot) const {
    if (!slot.row) {
        slot.row =
            clsDefinitionTableRow::fromLine(m_heads[static_cast<size_t>(slot.head)], slot.line);
        slot.line.clear();
    }
    return slot.row;
}

bool clsDefinitionTable::firstFieldEquals(const RowSlot& slot, QStringView identifier) const {
    // An unbuilt row under an empty head would build with no fields, so it never matches.
    if (!slot.row)
        return !m_heads[static_cast<size_t>(slot.head)].isEmpty() &&
               lineFieldEquals(slot.line, identifier);
    const auto first = slot.row->var(0);
    return first && valueToText(first->data()) == identifier;
}

// Builds each row through rowAt. A first field that is no number, or lies outside the 32-bit
// range, raises and is skipped. Decimal text is rounded half to even, so "2.5" gives 2.
QList<qint32> clsDefinitionTable::rowAddresses() const {
    QList<qint32> addresses;
    for (qsizetype i = 0; i < rowCount(); ++i) {
        const auto row = rowAt(i);
        const auto first = row ? row->var(0) : nullptr;
        if (!first)
            continue;
        try {
            addresses << valueToLong(first->data());
        } catch (const Error&) {
            // No whole number: no address.
        }
    }
    return addresses;
}

} // namespace orvo

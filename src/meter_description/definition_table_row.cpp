/*
 * Builds and serves the fields of one table row as named variable objects. A row comes from a
 * field list or a raw data line, and each field is named by the head column at its position;
 * fields past the head or past MaxDefinitionEntries are dropped. Fields are looked up by position,
 * which raises outside the row, or by name, which returns the first match.
 */
#include "meter_description/definition_table_row.h"

#include "meter_description/definition_limits.h"
#include "meter_description/definition_text.h"
#include "meter_description/definition_var.h"
#include "meter_description/description_error.h"
#include "meter_description/shared_object.h"

#include <algorithm>

namespace orvo {

namespace {
constexpr const char* Source = "clsDefinitionTableRow";
}

std::shared_ptr<clsDefinitionTableRow>
clsDefinitionTableRow::fromFields(const QStringList& head, const QStringList& fields) {
    auto row = std::make_shared<clsDefinitionTableRow>();
    // Three-way minimum: 5 fields under a 3-column head give 3 variables.
    const qsizetype n = std::min({fields.size(), head.size(), MaxDefinitionEntries});
    row->m_vars.reserve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        row->m_vars.push_back(std::make_shared<clsDefinitionVar>(head[i], fields[i]));
    return row;
}

std::shared_ptr<clsDefinitionTableRow> clsDefinitionTableRow::fromLine(const QStringList& head,
                                                                       QStringView line) {
    auto row = std::make_shared<clsDefinitionTableRow>();
    const qsizetype n = std::min(head.size(), MaxDefinitionEntries);
    forEachDefinitionField(line, [&](QStringView field) {
        // The index is the number of fields built so far; visiting stops once it reaches n, and
        // the rest of the line is not split.
        const qsizetype i = row->varCount();
        if (i >= n)
            return false;
        row->m_vars.push_back(std::make_shared<clsDefinitionVar>(head[i], field));
        return true;
    });
    return row;
}

void clsDefinitionTableRow::AddElement(QObject* Var) {
    addElement(sharedFrom<clsDefinitionVar>(Var, Source));
}

QObject* clsDefinitionTableRow::getVar(short Index) const {
    return var(Index).get();
}

QObject* clsDefinitionTableRow::getVarFromName(const QString& Name) const {
    return varFromName(Name).get();
}

void clsDefinitionTableRow::addElement(std::shared_ptr<clsDefinitionVar> var) {
    requireObject(var, Source);
    // The same limit as the table's row count; an overflow raises before the push.
    if (varCount() >= MaxDefinitionEntries)
        description::raiseOverflow(Source);
    m_vars.push_back(std::move(var));
}

std::shared_ptr<clsDefinitionVar> clsDefinitionTableRow::var(qsizetype index) const {
    // Position 0 of an empty row returns null instead of raising error 9.
    if (m_vars.empty() && index == 0)
        return nullptr;
    if (index < 0 || index >= varCount())
        description::raiseOutOfRange(Source);
    return m_vars[static_cast<size_t>(index)];
}

std::shared_ptr<clsDefinitionVar> clsDefinitionTableRow::varFromName(QStringView name) const {
    // The comparison is exact and case-sensitive; with duplicate column names the first one wins.
    for (const auto& v : m_vars)
        if (v->Name() == name)
            return v;
    return nullptr;
}

} // namespace orvo

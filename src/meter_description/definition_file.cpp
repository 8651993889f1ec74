/*
 * Keeps a definition file's variables and tables, shared, in the order they were added. The
 * by-name AddVar and AddTable turn a QObject into a shared pointer and go through addVar and
 * addTable. Both of these use append, which requires an object and raises an overflow once a list
 * is full. Lookups scan a list from the start and return the first match, so an entry that repeats
 * an earlier name is never found by name.
 */
#include "meter_description/definition_file.h"

#include "meter_description/definition_limits.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_var.h"
#include "meter_description/description_error.h"
#include "meter_description/shared_object.h"

namespace orvo {

namespace {

constexpr const char* Source = "clsDefinitionFile";

template <class T> void append(std::vector<std::shared_ptr<T>>& list, std::shared_ptr<T> item) {
    requireObject(item, Source);
    // The check comes before the push, so a list holds at most MaxDefinitionEntries items and the
    // next add raises.
    if (static_cast<qsizetype>(list.size()) >= MaxDefinitionEntries)
        description::raiseOverflow(Source);
    list.push_back(std::move(item));
}

} // namespace

clsDefinitionFile::clsDefinitionFile() = default;
clsDefinitionFile::~clsDefinitionFile() = default;

void clsDefinitionFile::AddVar(QObject* Var) {
    addVar(sharedFrom<clsDefinitionVar>(Var, Source));
}

void clsDefinitionFile::AddTable(QObject* Table) {
    addTable(sharedFrom<clsDefinitionTable>(Table, Source));
}

QVariant clsDefinitionFile::getValue(const QString& Name) const {
    for (const auto& v : m_vars)
        if (v->Name() == Name)
            return v->data();
    // A missing name gives false, not an empty QVariant.
    return QVariant(false);
}

QObject* clsDefinitionFile::getTable(const QString& Name) const {
    // The pointer comes from the file's own share, so the table lives at least as long as this
    // file holds it.
    return table(Name).get();
}

void clsDefinitionFile::addVar(std::shared_ptr<clsDefinitionVar> var) {
    append(m_vars, std::move(var));
}

void clsDefinitionFile::addTable(std::shared_ptr<clsDefinitionTable> table) {
    append(m_tables, std::move(table));
}

std::shared_ptr<clsDefinitionTable> clsDefinitionFile::table(QStringView name) const {
    for (const auto& t : m_tables)
        if (t->name() == name)
            return t;
    return nullptr;
}

} // namespace orvo

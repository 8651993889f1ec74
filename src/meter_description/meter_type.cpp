/*
 * Turns a meter type's function names into memory-map variables by joining a row of a function
 * table in the Type file with the row of the memory map's "MemMap" table that the row's MemMapName
 * cell names. Both the Type file and the memory map must be set before table, getValue or
 * memMapVar are used; until then typeFile and memMap report the missing part through
 * description::raiseMissing. The by-name setters take a share of a shared_ptr-owned object through
 * sharedFrom. Each setter empties the per-name cache that sharedMemMapVar fills, so later lookups
 * are built from the new files.
 */
#include "meter_description/meter_type.h"

#include "meter_description/definition_file.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_value.h"
#include "meter_description/definition_var.h"
#include "meter_description/description_error.h"
#include "meter_description/mem_map.h"
#include "meter_description/mem_map_var.h"
#include "meter_description/shared_object.h"

namespace orvo {

namespace {

constexpr const char* Source = "clsMeterType";

struct FunctionName {
    QString table;
    QString key;
};

// "Table::Key" names a function of that table; a plain name one of "EnabledFunctions".
FunctionName splitFunctionName(const QString& name) {
    // The first "::" splits the name: "EnabledBits::Alarm" gives p = 11, table "EnabledBits", key
    // "Alarm".
    const qsizetype p = name.indexOf(QStringLiteral("::"));
    if (p < 0)
        return {QStringLiteral("EnabledFunctions"), name};
    return {name.first(p), name.sliced(p + 2)};
}

} // namespace

clsMeterType::clsMeterType(QObject* parent) : QObject(parent) {}

clsMeterType::~clsMeterType() = default;

void clsMeterType::setDefinitionFile(QObject* DF) {
    // sharedFrom refuses a null object and any object that is not a clsDefinitionFile held by a
    // shared_ptr.
    setDefinitionFile(sharedFrom<clsDefinitionFile>(DF, Source));
}

QVariant clsMeterType::getValue(const QString& Name) const {
    return typeFile().getValue(Name);
}

void clsMeterType::MemMap(QObject* DF) {
    setMemMap(sharedFrom<clsDefinitionFile>(DF, Source));
}

QObject* clsMeterType::getTable(const QString& Name) const {
    // The shared_ptr made here ends with the call, so the pointer stays valid only while the file
    // holding the table keeps it.
    return table(Name).get();
}

QObject* clsMeterType::getMemMapVar(const QString& Name) {
    // The cache holds the variable, so this pointer stays valid until a setter clears the cache or
    // this object is destroyed.
    return sharedMemMapVar(Name).get();
}

void clsMeterType::setDefinitionFile(std::shared_ptr<clsDefinitionFile> file) {
    // A null file raises ObjectRequired before anything changes; the cache is emptied because its
    // variables came from the old file's rows.
    m_file = requireObject(file, Source);
    m_variables.clear();
}

void clsMeterType::setMemMap(std::shared_ptr<clsDefinitionFile> file) {
    // The map is built before it replaces the old one, so a failure in setDefinitionFile leaves
    // the old map and the cache untouched.
    auto memMap = std::make_unique<clsMemMap>();
    memMap->setDefinitionFile(std::move(file));
    m_memMap = std::move(memMap);
    m_variables.clear();
}

std::shared_ptr<clsDefinitionTable> clsMeterType::table(const QString& name) const {
    // A Type file table hides a memory-map table of the same name.
    if (auto t = typeFile().table(name))
        return t;
    return memMap().table(name);
}

std::unique_ptr<clsMemMapVar> clsMeterType::memMapVar(const QString& name) const {
    const FunctionName fn = splitFunctionName(name);
    const auto functions = typeFile().table(fn.table);
    // A missing table or MemMapName column is an error, while a missing function row or map row
    // only gives nullptr.
    if (!functions)
        description::raiseMissing(
            Source, QStringLiteral("The meter type has no table \"%1\"").arg(fn.table));
    const auto row = functions->row(fn.key);
    if (!row)
        return nullptr;
    const auto mapName = row->varFromName(u"MemMapName");
    if (!mapName)
        description::raiseMissing(
            Source, QStringLiteral("The table \"%1\" has no column \"MemMapName\"").arg(fn.table));
    auto var = std::make_unique<clsMemMapVar>();
    var->setTypeTableRow(row, fn.table);
    // The cell is turned into text to serve as the row key in the "MemMap" table.
    const auto mapRow = memMap().tableRow(QStringLiteral("MemMap"), valueToText(mapName->data()));
    if (!mapRow)
        return nullptr;
    var->setMapRow(mapRow);
    return var;
}

std::shared_ptr<clsMemMapVar> clsMeterType::sharedMemMapVar(const QString& name) const {
    if (const auto it = m_variables.constFind(name); it != m_variables.cend())
        return it.value();
    std::shared_ptr<clsMemMapVar> var = memMapVar(name);
    // A nullptr result is not cached, so a missing function is looked up again on each call.
    if (var)
        m_variables.insert(name, var);
    return var;
}

const clsDefinitionFile& clsMeterType::typeFile() const {
    if (!m_file)
        description::raiseMissing(Source, QStringLiteral("The meter type file is not set"));
    return *m_file;
}

const clsMemMap& clsMeterType::memMap() const {
    if (!m_memMap)
        description::raiseMissing(Source, QStringLiteral("The memory map is not set"));
    return *m_memMap;
}

QString clsMeterType::origin() const {
    return m_file ? m_file->origin() : QString();
}

} // namespace orvo

/*
 * Wraps a MemMap definition file for lookups by table name. Members called by name take the file
 * as a QObject and convert it to a shared reference. Every lookup goes through file(), which
 * raises ObjectNotSet until a file is set. tableRow also raises when the table is absent, while
 * hasTable and getTable just report absence.
 */
#include "meter_description/mem_map.h"

#include "meter_description/definition_file.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/description_error.h"
#include "meter_description/shared_object.h"
#include "platform/late_binding.h"

namespace orvo {

namespace {
constexpr const char* Source = "clsMemMap";
}

clsMemMap::clsMemMap(QObject* parent) : QObject(parent) {}

clsMemMap::~clsMemMap() = default;

void clsMemMap::setDefinitionFile(QObject* DF) {
    setDefinitionFile(sharedFrom<clsDefinitionFile>(DF, Source));
}

QVariant clsMemMap::getTableRow(const QString& TableName, const QString& Identifier) const {
    return platform::fromObject(tableRow(TableName, Identifier).get());
}

short clsMemMap::DoesTableExist(const QString& TableName) const {
    return platform::toFlag(hasTable(TableName));
}

QObject* clsMemMap::getTable(const QString& Name) const {
    return table(Name).get();
}

void clsMemMap::setDefinitionFile(std::shared_ptr<clsDefinitionFile> file) {
    m_file = requireObject(file, Source);
}

std::shared_ptr<clsDefinitionTableRow> clsMemMap::tableRow(const QString& tableName,
                                                           const QString& identifier) const {
    const auto t = table(tableName);
    if (!t)
        description::raiseMissing(
            Source, QStringLiteral("The memory map has no table \"%1\"").arg(tableName));
    // Table present but row absent: the row lookup's result is passed on, so the caller gets null
    // rather than an error.
    return t->row(identifier);
}

bool clsMemMap::hasTable(const QString& tableName) const {
    // With no file set this raises instead of answering false, since table() goes through file().
    return table(tableName) != nullptr;
}

std::shared_ptr<clsDefinitionTable> clsMemMap::table(const QString& name) const {
    return file().table(name);
}

const clsDefinitionFile& clsMemMap::file() const {
    if (!m_file)
        description::raiseMissing(Source, QStringLiteral("The memory map file is not set"));
    return *m_file;
}

} // namespace orvo

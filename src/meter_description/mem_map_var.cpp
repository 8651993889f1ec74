/*
 * Holds one memory-map variable as two shared rows. The function row is searched by column in
 * getVar. The map row has its Name, Address, Size, Signed and Ram columns decoded once into
 * m_location by setMapRow. The properties read m_location, so they show the last map row that
 * converted.
 */
#include "meter_description/mem_map_var.h"

#include "meter_description/definition_table_row.h"
#include "meter_description/definition_var.h"
#include "meter_description/description_error.h"
#include "meter_description/shared_object.h"
#include "platform/late_binding.h"

namespace orvo {

namespace {
constexpr const char* Source = "clsMemMapVar";
}

clsMemMapVar::clsMemMapVar(QObject* parent) : QObject(parent) {}

clsMemMapVar::~clsMemMapVar() = default;

void clsMemMapVar::setTypeTableRow(QObject* Row, const QString& Name) {
    setTypeTableRow(sharedFrom<clsDefinitionTableRow>(Row, Source), Name);
}

void clsMemMapVar::MapTableRow(QObject* Row) {
    setMapRow(sharedFrom<clsDefinitionTableRow>(Row, Source));
}

QVariant clsMemMapVar::getVar(const QString& Name) const {
    // Without a function row, every column counts as missing and raises.
    const auto var = m_functionRow ? m_functionRow->varFromName(Name) : nullptr;
    if (!var)
        description::raiseMissing(
            Source,
            QStringLiteral("No column \"%1\" in the row of table \"%2\"").arg(Name, m_tableName));
    return var->data();
}

short clsMemMapVar::Signed() const {
    return platform::toFlag(m_location.isSigned);
}

short clsMemMapVar::RAM() const {
    return platform::toFlag(m_location.ram);
}

void clsMemMapVar::setTypeTableRow(std::shared_ptr<clsDefinitionTableRow> row,
                                   const QString& tableName) {
    m_functionRow = std::move(row);
    m_tableName = tableName;
}

void clsMemMapVar::setMapRow(std::shared_ptr<clsDefinitionTableRow> row) {
    requireObject(row, Source);
    // Decoding before either member is assigned means a row that raises leaves the previous row
    // and location in place.
    MemoryLocation location = memoryLocationFromRow(*row);
    m_mapRow = std::move(row);
    m_location = std::move(location);
}

} // namespace orvo

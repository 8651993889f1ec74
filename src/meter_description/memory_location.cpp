#include "meter_description/memory_location.h"

#include "meter_description/definition_table_row.h"
#include "meter_description/definition_value.h"
#include "meter_description/definition_var.h"
#include "meter_description/description_error.h"

namespace orvo {

namespace {

QVariant field(const clsDefinitionTableRow& row, const char* column) {
    const auto var = row.varFromName(QString::fromLatin1(column));
    if (!var)
        description::raiseMissing(
            "clsMemMapVar",
            QStringLiteral("The memory map has no column \"%1\"").arg(QLatin1String(column)));
    return var->data();
}

} // namespace

MemoryLocation memoryLocationFromRow(const clsDefinitionTableRow& row) {
    MemoryLocation location;
    location.name = valueToText(field(row, "Name"));
    location.address = valueToLong(field(row, "Address"));
    location.size = valueToByte(field(row, "Size"));
    location.isSigned = valueToBoolean(field(row, "Signed"));
    location.ram = valueToBoolean(field(row, "Ram"));
    return location;
}

} // namespace orvo

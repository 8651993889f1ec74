/*
 * Decodes rows of the table "MemMap" into MemoryLocation values and answers questions over the
 * whole table. field fetches one column and raises ObjectNotSet when it is absent. addressOf adds
 * a range check against MeterAddressSpace, and the three public functions build on these two.
 */
#include "meter_description/memory_location.h"

#include "meter_description/address_space.h"
#include "meter_description/definition_file.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_value.h"
#include "meter_description/definition_var.h"
#include "meter_description/description_error.h"
#include "platform/error.h"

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

std::int32_t addressOf(const clsDefinitionTableRow& row, const QString& name) {
    const QVariant value = field(row, "Address");
    const std::int32_t address = valueToLong(value);
    if (address >= 0 && address < MeterAddressSpace)
        return address;
    description::raise(
        errnum::Overflow, "clsMemMapVar",
        QStringLiteral("row \"%1\": Address %2 is not an address (0 to &HFFFF)")
            .arg(name.left(40),
                 value.typeId() == QMetaType::QString
                     ? value.toString().left(40)
                     : QStringLiteral("&H") + QString::number(quint32(address), 16).toUpper()));
}

} // namespace

void requireMemMapAddresses(const clsDefinitionFile& memMap) {
    const auto table = memMap.table(QStringLiteral("MemMap"));
    for (qsizetype i = 0; table && i < table->rowCount(); ++i) {
        const auto row = table->rowAt(i);
        // Rows without an Address column are skipped; a row with one must also have a Name, read
        // here only for the error text.
        if (row->varFromName(QStringLiteral("Address")))
            addressOf(*row, valueToText(field(*row, "Name")));
    }
}

QString nameOfAddress(const clsDefinitionFile* memMap, std::int32_t address, bool ram) {
    const auto table = memMap ? memMap->table(QStringLiteral("MemMap")) : nullptr;
    QString inside;
    for (qsizetype i = 0; table && i < table->rowCount(); ++i) {
        MemoryLocation l;
        try {
            l = memoryLocationFromRow(*table->rowAt(i));
        } catch (const Error&) {
            continue;
        }
        // Keeps rows of the requested memory whose range, from address up to address plus size,
        // holds the address; a row of size 0 never matches.
        if (l.ram != ram || address < l.address || address >= l.address + std::int32_t(l.size))
            continue;
        // An exact start wins at once; otherwise the first covering row in file order is kept.
        // E.g. A at 0x10 size 4 and B at 0x12 size 2: 0x12 gives B, 0x13 gives A.
        if (l.address == address)
            return l.name;
        if (inside.isEmpty())
            inside = l.name;
    }
    if (!inside.isEmpty())
        return inside;
    // With no covering row, the result is the memory and the address in four-digit uppercase hex,
    // e.g. RAM 16 gives "RAM 0x0010".
    return QStringLiteral("%1 0x%2").arg(
        ram ? QStringLiteral("RAM") : QStringLiteral("EEPROM"),
        QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper());
}

MemoryLocation memoryLocationFromRow(const clsDefinitionTableRow& row) {
    MemoryLocation location;
    location.name = valueToText(field(row, "Name"));
    location.address = addressOf(row, location.name);
    location.size = valueToByte(field(row, "Size"));
    location.isSigned = valueToBoolean(field(row, "Signed"));
    location.ram = valueToBoolean(field(row, "Ram"));
    return location;
}

} // namespace orvo

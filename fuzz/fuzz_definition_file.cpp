// Arbitrary bytes as a scrambled definition file, read the way the program
// reads one when a meter connects: from a file (size cap), unscrambled,
// parsed, used as the Meter, Type and MemMap file at once, then the meter's
// sizes handed to a connection router and the backup pages registered, as the
// main window does. Only orvo::Error may come out of the steps whose errors
// the program catches; the names plug-ins ask for are asked as well.

#include "comm/connection_router.h"
#include "fuzz_support.h"
#include "meter_description/definition_file.h"
#include "meter_description/definition_scrambler.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_value.h"
#include "meter_description/definition_var.h"
#include "meter_description/defintion_file_loader.h"
#include "meter_description/mem_map_var.h"
#include "meter_description/meter.h"

#include <algorithm>

using namespace orvo;
using fuzz::tolerate;

namespace {

void useValue(const QVariant& value) {
    tolerate([&] { valueToLong(value); });
    tolerate([&] { valueToByte(value); });
    tolerate([&] { valueToBoolean(value); });
    valueToText(value);
}

void useTable(const clsDefinitionTable& table, clsMeter& meter) {
    const QStringList head = table.Head();
    for (qsizetype i = 0; i < table.rowCount(); ++i) {
        const auto row = table.rowAt(i);
        for (qsizetype j = 0; j < row->varCount(); ++j)
            useValue(row->var(j)->data());
        for (const QString& column : head)
            row->varFromName(column);
        const auto first = row->var(0);
        if (!first)
            continue;
        const QString key = valueToText(first->data());
        table.row(key);
        tolerate([&] { meter.checkCompatibility(key); });
        tolerate([&] { meter.checkCompatibility(table.name() + QStringLiteral("::") + key); });
        tolerate([&] { meter.getVarInTable(table.name(), key, head.value(1)); });
    }
}

std::shared_ptr<clsDefinitionFile> load(const QByteArray& stored) {
    const QString path = fuzz::writeScratchFile(QStringLiteral("Type258.def"), stored);
    clsDefintionFileLoader loader;
    loader.setStorage(DefinitionStorage::Scrambled);
    loader.setQuiet(true);
    loader.setFileName(path);
    loader.setStdFileName(path);
    loader.LoadFile();
    if (!loader.definitionFile())
        fuzz::broken("the loader handed out no definition file");
    return loader.definitionFile();
}

// The main window's sizing of the memory image and its backup pages.
void sizeImage(const clsMeter& meter, const clsDefinitionFile& memMap) {
    const qint32 ram = meter.RAMSize();
    qint32 eeprom = meter.EEPROMSize();
    tolerate([&] {
        eeprom =
            std::max(eeprom, valueToLong(memMap.getValue(QStringLiteral("OverrideEEPROMSize"))));
    });
    clsConnectionRouter router;
    router.setMemSize(ram, eeprom);
    if (router.RAMSize() != ram || router.EEPROMSize() != eeprom)
        fuzz::broken("the router took other sizes than it was given");
    // Addresses reach the meter as two bytes.
    if (ram < 1 || ram > 65536 || eeprom < 0 || eeprom > 65536)
        fuzz::broken("the router took a memory no address of the link reaches");
    const auto table = meter.table(QStringLiteral("SaveToBackupSetFile"));
    if (!table)
        return;
    for (const qint32 address : table->rowAddresses())
        if (address >= 0)
            router.RegisterRead(address / 16, false, nullptr, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (fuzz::silenceMessages(), true);
    (void)ready;
    const QByteArray stored = fuzz::bytesOf(data, size);
    if (scrambleDefinitionBytes(unscrambleDefinitionBytes(stored)) != stored)
        fuzz::broken("unscrambling is not undone by scrambling");

    const auto file = load(stored);
    clsMeter meter;
    tolerate([&] { meter.setDefinitionFile(file); });
    meter.setMeterType(file);
    meter.setMemMap(file);
    tolerate([&] { sizeImage(meter, *file); });
    for (const auto& var : file->variables()) {
        useValue(var->data());
        tolerate([&] { meter.GetConstant(var->Name()); });
    }
    for (const auto& table : file->tables())
        useTable(*table, meter);
    return 0;
}

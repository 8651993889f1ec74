// libFuzzer target: arbitrary bytes as a definition file's text, parsed by the
// loader and then used as a Meter, Type and MemMap file at once, the way the
// program and plug-ins ask for names. Errors raised by the model are expected;
// crashes, hangs and sanitizer reports are not.

#include "meter_description/definition_file.h"
#include "meter_description/definition_limits.h"
#include "meter_description/definition_scrambler.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_text.h"
#include "meter_description/definition_value.h"
#include "meter_description/definition_var.h"
#include "meter_description/defintion_file_loader.h"
#include "meter_description/mem_map_var.h"
#include "meter_description/meter.h"
#include "platform/error.h"

#include <cstdint>
#include <cstdlib>

using namespace orvo;

namespace {

template <class F> void tolerate(F&& f) {
    try {
        f();
    } catch (const Error&) {
    }
}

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (scrambleDefinitionBytes(unscrambleDefinitionBytes(bytes)) != bytes)
        std::abort();

    bool truncated = false;
    clsDefintionFileLoader loader;
    loader.ParseLines(splitDefinitionLines(bytes, MaxDefinitionLines, &truncated));
    const auto file = loader.definitionFile();

    clsMeter meter;
    tolerate([&] { meter.setDefinitionFile(file); });
    meter.setMeterType(file);
    meter.setMemMap(file);
    for (const auto& var : file->variables()) {
        useValue(var->data());
        tolerate([&] { meter.GetConstant(var->Name()); });
    }
    tolerate([&] { meter.RAMSize(); });
    for (const auto& table : file->tables())
        useTable(*table, meter);
    return 0;
}

#pragma once

#include "meter_description/mem_map_var.h"
#include "values/variable_format.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace orvo::cli {

// A memory-map variable the meter offers, with how it is stored and shown.
struct CliVariable {
    QString name; // as the plug-in lists name it: "CO2", "EnabledBits::AlarmActive"
    // The other names it answers to: its memory-map name ("CO2Value"), a
    // bit's name alone ("AlarmActive").
    QStringList aliases;
    std::shared_ptr<clsMemMapVar> var;
    values::VariableFormat format;
    // Settings are EEPROM numbers and bits; RAM holds readings, and bytes
    // shown in hexadecimal (type, serial number) are identity, not settings.
    bool writable() const { return !format.ram && !format.hex; }
};

} // namespace orvo::cli

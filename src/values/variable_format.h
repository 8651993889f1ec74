#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace orvo::values {

// How a memory-map variable is stored and shown, from the variable and its
// definition row: a scaled decimal number with a unit, hexadecimal bytes, or
// one of two texts chosen by a bit mask.
struct VariableFormat {
    QString name; // the memory-map name, for messages
    std::int32_t address = 0;
    std::uint8_t size = 0;
    bool isSigned = false;
    bool ram = false;
    bool hex = false;
    bool bitMode = false;
    QString unit;
    std::int32_t add = 0;
    std::int32_t mult = 1;
    std::int32_t div = 1;
    std::int32_t mask = 0;
    QString text0;
    QString text1;
    std::int16_t update = 0;
    // Optional limits of the row, in shown units.
    std::optional<double> min;
    std::optional<double> max;
};

// Reads the format of a memory-map variable through its members by name
// (Address, Size, Signed, RAM, TableName, getVar), so it serves every holder
// of a variable. Raises orvo::Error with a text for the user when the table
// is neither "EnabledFunctions" nor "EnabledBits", a column is missing, Div
// is 0 or the size does not fit the mode.
VariableFormat readVariableFormat(QObject* variable, const QString& name = QString());

// Checks a format built by hand the same way; raises orvo::Error.
void checkVariableFormat(const VariableFormat& format);

} // namespace orvo::values

#pragma once

#include "values/variable_format.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace orvo::values {

// The shown number of a raw value: raw x Mult / Div + Add.
double scaled(std::int64_t raw, const VariableFormat& format);

// A number as the value plug-ins show it: up to 15 significant digits, the
// locale's decimal separator, no thousands separator.
QString numberText(double number, const QLocale& locale = QLocale());

// What a value plug-in shows for the bytes: one of the bit texts, the bytes
// in hexadecimal, or the scaled number, a blank and the unit. Raises
// orvo::Error when the bytes do not match the size.
QString shownText(const QByteArray& bytes, const VariableFormat& format,
                  const QLocale& locale = QLocale());

// What an editor field holds for the bytes: the scaled number without its
// unit, or the hexadecimal bytes.
QString editText(const QByteArray& bytes, const VariableFormat& format,
                 const QLocale& locale = QLocale());

// A number with the unit: "500 ppm" (no blank when there is no unit).
QString withUnit(const QString& number, const VariableFormat& format);

} // namespace orvo::values

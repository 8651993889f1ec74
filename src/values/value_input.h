#pragma once

#include "values/variable_format.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace orvo::values {

// What an input for a variable becomes: the bytes to write, or the reason
// why nothing may be written.
struct ValueInput {
    bool accepted = false;
    QByteArray bytes; // the bytes to write, when accepted
    QString shown;    // the value those bytes show, with the unit
    QString refusal;  // why nothing is written, when refused
    // When the scaling cannot store the number exactly: the input that would
    // be stored instead ("22.61"); the input is refused with "will write ...".
    QString nearest;
};

// The allowed values in shown units: "0 to 65535 ppm". For hexadecimal and
// bit values, what the input looks like.
QString allowedText(const VariableFormat& format, const QLocale& locale = QLocale());

// Parses text typed in the shown unit: a decimal number in the locale (no
// thousands separators), converted back through the scaling as
// raw = round((value - Add) x Div / Mult) (halves to even), checked against the size, the
// signedness and the row's Min and Max; or, for hexadecimal values, the
// bytes. A number the scaling cannot store exactly is refused with the value
// that would be written, so that nothing unexpected reaches the meter.
ValueInput parseInput(const QString& text, const VariableFormat& format,
                      const QLocale& locale = QLocale());

// Bit mode: the current bytes with only the masked bits set or cleared.
ValueInput bitInput(const QByteArray& current, bool on, const VariableFormat& format,
                    const QLocale& locale = QLocale());

} // namespace orvo::values

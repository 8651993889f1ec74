#pragma once

#include "cli_variable.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace orvo::cli {

// The value as the tabs show it, with its unit.
QString shownValue(const QByteArray& bytes, const values::VariableFormat& format);

// {"name", "text", "value" (the number, the bit as true/false, or null for
// bytes), "unit", "raw" (hex)}.
QJsonObject valueJson(const CliVariable& variable, const QByteArray& bytes);

// The value a script compares: the number, the bit, or the hex bytes.
QJsonValue plainValue(const QByteArray& bytes, const values::VariableFormat& format);

// An address: "0x20", "&H20" or "32"; a bad-input failure otherwise.
qint32 parseAddress(const QString& text);

} // namespace orvo::cli

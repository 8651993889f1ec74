#pragma once

#include "platform/file_limits.h"

#include <QtGlobal>

namespace orvo {

// Counters of the definition format are 16-bit signed.
inline constexpr qsizetype MaxDefinitionEntries = 32767; // variables, tables, rows or fields
inline constexpr qsizetype MaxDefinitionLines = 32768;   // lines of one file

// A definition file is a few kilobytes; anything this large is not one, and
// reading it whole could exhaust memory.
inline constexpr qint64 MaxDefinitionFileBytes = platform::filelimit::DefinitionFile;

} // namespace orvo

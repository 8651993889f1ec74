#pragma once

#include "cli_session.h"
#include "setfile/set_file_document.h"

#include <QString>

namespace orvo::cli {

// A set file read for its values; a bad-input failure naming the file when it
// cannot be read, is malformed, tampered with or larger than a set file.
SetFileDocument openSetFile(const QString& path);

// Describes the meter type the file names in its bytes 12 to 15 with that
// type's own Type and MemMap files; a bad-input failure naming the file when
// the program has none (SetFileDocument::undescribed).
void describeSetFile(CliSession& session, const SetFileDocument& file);

} // namespace orvo::cli

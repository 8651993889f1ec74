/*
 * Wraps set-file reading and description so their errors become bad-input failures.
 */
#include "set_file_values.h"

#include "cli_failure.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace orvo::cli {

SetFileDocument openSetFile(const QString& path) {
    try {
        return SetFileDocument::open(path);
    } catch (const Error& e) {
        fail(BadInput, e.description());
    }
}

void describeSetFile(CliSession& session, const SetFileDocument& file) {
    const QString gap = file.undescribed(platform::programFolder());
    if (!gap.isEmpty())
        fail(BadInput, gap);
    // Reached only when the program folder has definitions for the file's meter type.
    session.loadDefinitions(*file.meterType());
}

} // namespace orvo::cli

// libFuzzer target for the set-file reader: every input is either refused
// with orvo::Error or read into sections that the writer writes back to the
// same bytes. See docs/set-files.md for how to run it.
#include "platform/error.h"
#include "pontis/pontis_set_file.h"
#include "setfile/set_file_text.h"

#include <cstdint>
#include <cstdlib>

using namespace orvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    PontisSetFile file;
    try {
        file.readText(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    } catch (const Error&) {
        return 0;
    }
    const std::optional<QByteArray> data = file.section(11), mask = file.section(12);
    if (data.has_value() != mask.has_value())
        std::abort();
    if (!data)
        return 0;
    if (data->size() != mask->size() || data->size() > SetFileParser::MaxSize)
        std::abort();
    PontisSetFile again;
    again.readText(setFileText({*data, *mask}));
    if (again.section(11) != data || again.section(12) != mask)
        std::abort();
    return 0;
}

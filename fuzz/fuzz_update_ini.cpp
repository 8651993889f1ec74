// Arbitrary bytes as update.ini, read as "Check For Updates" reads it: the
// settings that come out are always usable ones.

#include "fuzz_support.h"
#include "shell/update_check.h"

using namespace orvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeScratchFile(UpdateCheck::settingsFileName(), fuzz::bytesOf(data, size));
    UpdateCheck::Settings settings;
    if (!fuzz::tolerate([&] { settings = UpdateCheck::readSettings(fuzz::scratchFolder()); }))
        return 0;
    if (settings.port == 0 || settings.timeoutMs <= 0 ||
        (settings.scheme != QLatin1String("http") && settings.scheme != QLatin1String("https")))
        fuzz::broken("an update server setting nobody can use");
    return 0;
}

// Arbitrary bytes as the component registry components.reg: whatever it
// holds is read into entries that a registry written from them names again.

#include "fuzz_support.h"
#include "platform/component_registry.h"

using namespace orvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::writeScratchFile(platform::ComponentRegistry::defaultFileName(),
                                                fuzz::bytesOf(data, size));
    platform::ComponentRegistry registry(path);
    if (!registry.load())
        return 0;
    for (auto it = registry.entries().cbegin(); it != registry.entries().cend(); ++it)
        registry.library(it.key());
    platform::ComponentRegistry copy(fuzz::scratchFolder() + QStringLiteral("/copy.reg"));
    for (auto it = registry.entries().cbegin(); it != registry.entries().cend(); ++it)
        copy.add(it.key(), registry.library(it.key()));
    if (!copy.save())
        fuzz::broken("cannot write the registry's copy");
    platform::ComponentRegistry again(copy.path());
    if (!again.load() || again.entries().keys() != registry.entries().keys())
        fuzz::broken("a written registry reads back otherwise");
    return 0;
}

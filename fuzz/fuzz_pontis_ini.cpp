// Arbitrary bytes as the link's configuration file pontis.ini, read as the
// link reads it when it connects, with the settings it then uses: the
// profile's path and the serial line's character frame.

#include "fuzz_support.h"
#include "pontis/link/pontis_config.h"
#include "pontis/transports/serial/serial_line.h"

using namespace orvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path =
        fuzz::writeScratchFile(PontisConfig::fileName(), fuzz::bytesOf(data, size));
    PontisConfig config;
    if (!fuzz::tolerate([&] { config = PontisConfig::read(path); }))
        return 0;
    config.resolve(config.profile);
    config.resolve(config.device);
    QString error;
    const auto line = SerialLine::parse(config.baudRate, config.line, &error);
    if (line && line->bitsPerCharacter() < 7)
        fuzz::broken("a character frame of fewer bits than a start, 5 data and a stop bit");
    return 0;
}

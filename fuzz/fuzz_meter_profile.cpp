// Arbitrary bytes as the simulated meter's profile, loaded as the simulated
// transport loads it (names resolved through the shipped definition files,
// stored as the program stores them), then the meter run: woken, its live
// values followed for a while, every page of both memories read and a byte
// written into each, as a read cycle and a settings window would, and a run
// of pages read in one request.

#include "fuzz_support.h"
#include "meter_description/definition_scrambler.h"
#include "meter_description/functions.h"
#include "pontis/simulated_meter/profile_resolver.h"
#include "pontis/simulated_meter/simulated_meter.h"

#include <QDir>
#include <QFile>

using namespace orvo;

namespace {

// The shipped definition files, as the program folder holds them.
QString definitionsFolder() {
    static const QString folder = [] {
        const QString to = fuzz::scratchFolder() + QStringLiteral("/Definitions");
        QDir().mkpath(to);
        const QDir from(QStringLiteral(ORVO_SOURCE_DIR "/data/Definitions"));
        for (const QString& name : from.entryList({QStringLiteral("*.def")}, QDir::Files)) {
            QFile in(from.filePath(name));
            if (!in.open(QIODevice::ReadOnly))
                fuzz::broken("cannot read a shipped definition file");
            const QByteArray text = in.readAll();
            QFile out(to + QLatin1Char('/') + name);
            if (!out.open(QIODevice::WriteOnly) ||
                out.write(IsReleaseRun() ? scrambleDefinitionBytes(text) : text) < 0)
                fuzz::broken("cannot write a definition file");
        }
        return to;
    }();
    return folder;
}

void readAll(SimulatedMeter& meter, bool ram) {
    const qsizetype size = ram ? meter.ram().size() : meter.eeprom().size();
    for (qsizetype at = 0; at + 16 <= size && at < SimulatedMeter::MaxImageSize; at += 16) {
        const PontisReply reply = meter.readMemory(std::uint16_t(at), 16, ram, false);
        if (!reply.isErrorFlagged() && reply.data().size() != 16)
            fuzz::broken("a page read with another size than a page");
        meter.writeMemory(std::uint16_t(at), QByteArray(1, char(at)), ram);
    }
    // A run of pages, as a read cycle asks for: all of it, or a refusal.
    const PontisReply run = meter.readMemory(0, 240, ram, false);
    if (!run.isErrorFlagged() && run.data().size() != 240)
        fuzz::broken("a long read with another size than asked for");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString folder = definitionsFolder();
    const QString path =
        fuzz::writeScratchFile(QStringLiteral("meter.profile"), fuzz::bytesOf(data, size));
    SimulatedMeter meter;
    meter.setManualClock(true);
    if (!fuzz::tolerate([&] { loadProfileWithDefinitions(meter, path, folder); }))
        return 0;
    if (meter.ram().size() > SimulatedMeter::MaxImageSize ||
        meter.eeprom().size() > SimulatedMeter::MaxImageSize)
        fuzz::broken("a memory larger than an address reaches");
    const LineTiming& line = meter.lineTiming();
    if (line.latencyMs < 0 || line.latencyMs > LineTiming::MaxLatencyMs ||
        (line.paced() && (line.paceBaud < LineTiming::MinPaceBaud ||
                          line.paceBaud > LineTiming::MaxPaceBaud || line.bitsPerCharacter < 9)))
        fuzz::broken("a line timing no profile may give");
    const SimulatedMeter::ReadLimit& limit = meter.readLimit();
    if (limit.maxLength < 1 || limit.maxLength > SimulatedMeter::ReadLimit::Longest)
        fuzz::broken("a read limit no length byte carries");
    meter.setPowerMode(1);
    for (const std::int64_t ms : {0, 1, 250, 1000, 60000, 86400000})
        meter.advance(ms);
    readAll(meter, true);
    readAll(meter, false);
    return 0;
}

// Arbitrary bytes as a set file. The reader either refuses them with
// orvo::Error or reads sections and settings that the writer writes back to
// the same bytes and settings. The same file is then planned for an upload
// into a simulated meter, as "Upload SetFile" plans it: every run the plan writes must be within
// one 16-byte page, in address order, inside the meter's EEPROM and marked in the file's mask with
// the file's data.

#include "comm/connection_router.h"
#include "fuzz_support.h"
#include "pontis/set_file/pontis_set_file.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "setfile/set_file.h"
#include "setfile/set_file_text.h"
#include "setfile/upload_runs.h"

#include <memory>

using namespace orvo;

namespace {

void checkReadBack(const QByteArray& text) {
    PontisSetFile file;
    if (!fuzz::tolerate([&] { file.readText(text); }))
        return;
    const std::optional<QByteArray> data = file.section(11), mask = file.section(12);
    if (data.has_value() != mask.has_value())
        fuzz::broken("a data section without a mask or the other way round");
    if (!data)
        return;
    if (data->size() != mask->size() || data->size() > SetFileParser::MaxSize)
        fuzz::broken("sections of different or impossible sizes");
    // A file written again after an edit keeps its settings too.
    PontisSetFile again;
    again.readText(setFileText({*data, *mask}, file.settings()));
    if (again.section(11) != data || again.section(12) != mask)
        fuzz::broken("the written file does not read back");
    if (again.settings() != file.settings())
        fuzz::broken("the written file does not keep the settings");
}

// A router on an awake simulated meter of type 258 with a 2 KiB EEPROM.
clsSetFile& uploader() {
    static clsConnectionRouter router;
    static clsSetFile setFile;
    static const bool ready = [] {
        auto meter = std::make_shared<SimulatedMeter>(256, 2048);
        meter->setManualClock(true);
        meter->poke(false, 12, QByteArray::fromHex("00010205"));
        router.link()->setTransport(std::make_unique<SimulatorTransport>(meter));
        router.setMemSize(256, 2048);
        router.ChangePowerMode(1);
        // The type identification reaches the router's image with one read.
        router.RegisterRead(0, false, nullptr, 0);
        router.UpdateMemoryEvent(false);
        setFile.ConnectionRouter(&router);
        return true;
    }();
    (void)ready;
    return setFile;
}

void checkRuns(const std::vector<UploadRun>& runs, const QByteArray& data, const QByteArray& mask,
               qint32 eepromSize) {
    qint32 next = 0;
    for (const UploadRun& run : runs) {
        const qint32 size = qint32(run.bytes.size());
        if (size < 1 || size > 16 || run.address < next ||
            run.address / 16 != (run.address + size - 1) / 16)
            fuzz::broken("a run out of order, empty, too long or across a page");
        if (run.address + size > eepromSize)
            fuzz::broken("a run beyond the meter's EEPROM");
        for (qint32 k = 0; k < size; ++k) {
            const qint32 at = run.address + k;
            if (at >= mask.size() || quint8(mask[at]) != 0xFF)
                fuzz::broken("a run writes an unmarked byte");
            // The meter's serial number may be kept instead of the file's.
            if ((at < 8 || at > 11) && run.bytes[k] != data[at])
                fuzz::broken("a run writes other bytes than the file's");
        }
        next = run.address + size;
    }
}

void checkUploadPlan(const QByteArray& text) {
    fuzz::silenceMessages();
    const QString path = fuzz::writeScratchFile(QStringLiteral("upload.set"), text);
    clsSetFile& setFile = uploader();
    UploadReport plan;
    if (!fuzz::tolerate([&] { plan = setFile.uploadPlan(path); }))
        return;
    PontisSetFile file;
    file.ReadSetFile(path);
    if (plan.hadData != file.section(11).has_value())
        fuzz::broken("the plan and the reader disagree on the data section");
    if (plan.hadData)
        checkRuns(plan.runs, *file.section(11), file.section(12).value_or(QByteArray()),
                  setFile.connectionRouter()->EEPROMSize());
    describeAddresses(plan.runs, plan.runs.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const QByteArray text = fuzz::bytesOf(bytes, size);
    checkReadBack(text);
    checkUploadPlan(text);
    return 0;
}

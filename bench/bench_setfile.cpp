// Saving and uploading a full 32 KiB EEPROM against the simulated meter.
#include "comm/connection_router.h"
#include "pontis/set_file/pontis_set_file.h"
#include "pontis/transports/simulator/simulator_transport.h"
#include "setfile/set_file.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace orvo;

namespace {

// 32768 bytes make 2048 pages of 16, and 256 variables of 128 bytes cover them exactly with no gap
// or overlap.
constexpr qint32 EepromSize = 32768;
constexpr qint32 PageSize = 16;
constexpr quint8 VariableSize = 128;

// Covers the EEPROM with variables, as plug-ins would hand them over.
class Variable : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint32 Address MEMBER address)
    Q_PROPERTY(quint8 Size MEMBER size)
    Q_PROPERTY(short RAM MEMBER ram)

public:
    // Each field is exposed as a Qt property named Address, Size and RAM, so the set file can read
    // it by name. Size and RAM keep their defaults of 128 and 0.
    explicit Variable(qint32 a) : address(a) {}
    qint32 address;
    quint8 size = VariableSize;
    short ram = 0;
};

// A router whose image holds a 32 KiB meter's EEPROM, read in one cycle.
struct Bench {
    QTemporaryDir dir;
    std::shared_ptr<SimulatedMeter> meter = std::make_shared<SimulatedMeter>(256, EepromSize);
    clsConnectionRouter router;
    clsSetFile setFile;
    std::vector<std::unique_ptr<Variable>> variables;

    Bench() {
        meter->setManualClock(true);
        // The fill gives neighbouring bytes different values; char keeps only the low byte, so for
        // a = 9 the value 286 is stored as 30.
        for (qint32 a = 0; a < EepromSize; ++a)
            meter->eeprom()[a] = static_cast<char>(a * 31 + 7);
        // This comes after the fill loop, which would otherwise overwrite these four bytes at
        // offset 12.
        meter->poke(false, 12, QByteArray::fromHex("00010205"));
        router.link()->setTransport(std::make_unique<SimulatorTransport>(meter));
        router.setMemSize(256, EepromSize);
        router.ChangePowerMode(1);
        // All 2048 pages are registered at 500 ms and read by the single UpdateMemoryEvent, which
        // fills the router's EEPROM image before the registrations are dropped.
        for (qint32 page = 0; page < EepromSize / PageSize; ++page)
            router.RegisterRead(page, false, nullptr, 500);
        router.UpdateMemoryEvent(false);
        router.RemovePlugins();
        setFile.ConnectionRouter(&router);
        for (qint32 a = 0; a < EepromSize; a += VariableSize) {
            variables.push_back(std::make_unique<Variable>(a));
            setFile.AddVarible(variables.back().get());
        }
        // Clearing the log here means the construction reads are not counted; each benchmark
        // counts only its own requests.
        meter->clearRequests();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// Pairs the router's EEPROM image with an array of the same 32768 length, every byte 0xFF.
SetFileImage fullImage(const Bench& b) {
    return {b.router.eepromImage(), QByteArray(EepromSize, '\xFF')};
}

void BM_SaveToFile(benchmark::State& state) {
    Bench b;
    const QString path = b.path("saved.set");
    for (auto _ : state)
        b.setFile.SaveToFile(path);
    // Saving reads the router's image only.
    state.counters["link_requests"] =
        double(b.meter->requests().size()) / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * EepromSize);
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

void BM_OpenFile(benchmark::State& state) {
    Bench b;
    const QString path = b.path("upload.set");
    writeSetFile(path, setFileText(fullImage(b)));
    // Counted per upload: the simulated meter's request log is capped.
    qint64 requests = 0;
    // The log is cleared outside the timed part, so the per-upload count starts from zero each
    // time.
    for (auto _ : state) {
        state.PauseTiming();
        b.meter->clearRequests();
        state.ResumeTiming();
        // A failed upload marks the run as skipped, but the loop still goes on counting requests.
        if (!b.setFile.OpenFile(path))
            state.SkipWithError("upload failed");
        requests += b.meter->requests().size();
    }
    state.counters["link_requests"] = double(requests) / double(state.iterations());
    // This is one request per 16-byte page, 32768 / 16 = 2048, reported next to the measured
    // link_requests.
    state.counters["page_rule_minimum"] = EepromSize / PageSize;
    state.SetBytesProcessed(state.iterations() * EepromSize);
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);

// The parts: building the text, writing it to disk, reading it back.
void BM_SetFileText(benchmark::State& state) {
    Bench b;
    const SetFileImage image = fullImage(b);
    for (auto _ : state)
        benchmark::DoNotOptimize(setFileText(image));
}
BENCHMARK(BM_SetFileText)->Unit(benchmark::kMillisecond);

void BM_WriteSetFile(benchmark::State& state) {
    Bench b;
    const QByteArray text = setFileText(fullImage(b));
    const QString path = b.path("written.set");
    for (auto _ : state)
        writeSetFile(path, text);
}
BENCHMARK(BM_WriteSetFile)->Unit(benchmark::kMillisecond);

void BM_ReadSetFile(benchmark::State& state) {
    Bench b;
    const QString path = b.path("read.set");
    writeSetFile(path, setFileText(fullImage(b)));
    for (auto _ : state) {
        // A fresh reader each iteration means parsing never reuses state from an earlier pass.
        PontisSetFile file;
        file.ReadSetFile(path);
        benchmark::DoNotOptimize(file.section(11));
    }
}
BENCHMARK(BM_ReadSetFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

#include "bench_setfile.moc"

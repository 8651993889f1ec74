// Page reads through a pseudo-terminal to zentor-emu against the in-process
// simulated transport, in the same run. The serial benchmark also reports the
// bytes on the wire per 16-byte page and the time those bytes need on a real
// line at the configured rate (115200 baud, 8N1): a pseudo-terminal does not
// pace bytes, so the measured time is the software's share alone.
#include "pontis/transports/serial/serial_transport.h"
#include "pontis/transports/simulator/simulator_transport.h"

#include <QCoreApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

using namespace orvo;

constexpr std::uint16_t PageAddress = 32;
constexpr int PageSize = 16;
constexpr int LineRate = 115200;

void BM_SimulatedPageRead(benchmark::State& state) {
    auto meter = std::make_shared<SimulatedMeter>();
    meter->setManualClock(true);
    meter->setPowerMode(1);
    SimulatorTransport transport(meter);
    for (auto _ : state) {
        benchmark::DoNotOptimize(transport.readMemory(PageAddress, 0, true, false));
        if (meter->requests().size() > 4096) // the model logs every request
            meter->clearRequests();
    }
}
BENCHMARK(BM_SimulatedPageRead);

// zentor-emu on a fresh pseudo-terminal; empty when it did not come up.
QString startEmulator(QProcess& emulator) {
    emulator.start(QStringLiteral(ZENTOR_EMU_PATH), {});
    if (!emulator.waitForStarted(5000))
        return {};
    while (emulator.waitForReadyRead(5000) || emulator.canReadLine()) {
        const QString line = QString::fromUtf8(emulator.readLine()).trimmed();
        if (line.startsWith(QLatin1String("port ")))
            return line.mid(5);
    }
    return {};
}

void BM_SerialPtyPageRead(benchmark::State& state) {
    QProcess emulator;
    const QString port = startEmulator(emulator);
    QString error;
    SerialLine line;
    line.baudRate = LineRate;
    LinkSettings settings;
    settings.busAddress = 127;
    settings.replyTimeoutMs = 250;
    auto transport = port.isEmpty() ? nullptr : SerialTransport::open(port, line, settings, &error);
    if (!transport || transport->setPowerMode(1).isErrorFlagged()) {
        state.SkipWithError("zentor-emu did not come up");
        return;
    }
    const SerialTransport::Counters before = transport->counters();
    for (auto _ : state) {
        const PontisReply reply = transport->readMemory(PageAddress, 0, true, false);
        if (reply.data().size() != PageSize) {
            state.SkipWithError("a page read failed");
            break;
        }
    }
    const SerialTransport::Counters& after = transport->counters();
    const double pages = double(after.requests - before.requests);
    const double wireBytes =
        double(after.bytesSent - before.bytesSent + after.bytesReceived - before.bytesReceived) /
        pages;
    state.counters["wire_bytes_per_page"] = wireBytes;
    state.counters["payload_efficiency"] = PageSize / wireBytes;
    state.counters["wire_min_us_per_page"] = wireBytes * line.bitsPerCharacter() * 1e6 / LineRate;
    transport.reset();
    emulator.terminate();
    emulator.waitForFinished(5000);
}
BENCHMARK(BM_SerialPtyPageRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // QProcess wants one
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

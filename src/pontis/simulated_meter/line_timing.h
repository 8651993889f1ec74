#pragma once

#include <QString>
#include <chrono>

namespace orvo {

// How the line to a simulated meter delays bytes, as real hardware does: a
// USB adapter's latency timer holds every reply back by latencyMs, and a
// paced line carries each character in bitsPerCharacter / paceBaud seconds,
// requests and replies alike. The in-process transport and zentor-emu's
// pseudo-terminal carry bytes at once; this lets tests and benchmarks meet
// the time a real adapter and line take.
struct LineTiming {
    static constexpr int MaxLatencyMs = 10000;
    static constexpr int MinPaceBaud = 300;
    static constexpr int MaxPaceBaud = 4000000;

    int latencyMs = 0;
    int paceBaud = 0;          // 0: bytes take no time on the line
    int bitsPerCharacter = 10; // start, 8 data and stop bits: 8N1

    bool paced() const { return paceBaud > 0; }
    bool instant() const { return !paced() && latencyMs <= 0; }
    // The time that many characters take on the line; zero unless paced.
    std::chrono::nanoseconds wireTime(qint64 characters) const;
    // One exchange as the host sees it: the request's characters, then the
    // reply's and the latency. A request that gets no reply costs only its
    // own characters.
    std::chrono::nanoseconds exchangeTime(qint64 requestCharacters, qint64 replyCharacters) const;
    // "latency=16 pace=115200/10" or "latency=0 pace=off", one word each.
    QString describe() const;
};

} // namespace orvo

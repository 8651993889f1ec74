/*
 * Estimates the least time a slow serial line needs for some memory reads or writes. Each run is
 * split into requests of at most 240 bytes, and each request is priced by encoding real request
 * and reply frames and passing their sizes to the line timing.
 */
#include "line_cost.h"

#include "pontis/protocol/link_request.h"

#include <algorithm>
#include <tuple>

namespace orvo::bench {

namespace {

constexpr qint32 MaxRequestBytes = 240;
constexpr std::uint8_t BusAddress = 127;

// Characters of a request and of its reply on the wire, as the serial
// transport and zentor-emu frame them.
std::pair<qint64, qint64> exchangeCharacters(qint32 bytes, bool write) {
    // The filler byte only gives the frames their true size. Reads ask for at most 240 bytes,
    // which fits the 8-bit length.
    const LinkRequest request = write ? LinkRequest::makeWrite(0, QByteArray(bytes, '\x5a'), false)
                                      : LinkRequest::makeRead(0, std::uint8_t(bytes), false, false);
    PontisReply answer;
    // A write's reply carries no data, a read's carries the bytes asked for.
    if (!write)
        answer.setData(QByteArray(bytes, '\x5a'));
    const std::optional<LinkFrame> reply = LinkRequest::replyFrame(answer, BusAddress, 1);
    // When no reply frame is made, the reply counts as 0 characters.
    return {request.toFrame(BusAddress, 1).encode().size(), reply ? reply->encode().size() : 0};
}

LineCost cost(const std::vector<Span>& runs, const LineTiming& line, bool write) {
    LineCost total;
    for (const Span& run : runs) {
        // For example, a 500-byte run costs three requests, of 240, 240 and 20 bytes.
        for (qint32 done = 0; done < run.length; done += MaxRequestBytes) {
            const auto [out, back] =
                exchangeCharacters(std::min(MaxRequestBytes, run.length - done), write);
            total.ms += double(line.exchangeTime(out, back).count()) / 1e6;
            ++total.requests;
        }
    }
    return total;
}

} // namespace

LineTiming adapterLine(int latencyMs) {
    LineTiming line;
    line.latencyMs = latencyMs;
    line.paceBaud = 115200;
    // Ten bits per character: a start bit, 8 data bits and a stop bit.
    line.bitsPerCharacter = 10;
    return line;
}

std::vector<Span> contiguousRuns(std::vector<Span> spans) {
    // Sorting by memory, then address, lets each span be merged with the last run alone.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return std::tie(a.ram, a.address) < std::tie(b.ram, b.address);
    });
    std::vector<Span> runs;
    for (const Span& s : spans) {
        // A span starting exactly at a run's end is joined too, e.g. {0,16} and {16,16} give
        // {0,32}. The max keeps {0,32} at 32 when {8,8} lies inside it.
        if (!runs.empty() && runs.back().ram == s.ram &&
            s.address <= runs.back().address + runs.back().length) {
            Span& run = runs.back();
            run.length = std::max(run.length, s.address + s.length - run.address);
            continue;
        }
        runs.push_back(s);
    }
    return runs;
}

LineCost readCost(const std::vector<Span>& runs, const LineTiming& line) {
    return cost(runs, line, false);
}

LineCost writeCost(const std::vector<Span>& runs, const LineTiming& line) {
    return cost(runs, line, true);
}

double wireMs(const LineTiming& line, qint64 characters) {
    return double(line.wireTime(characters).count()) / 1e6;
}

} // namespace orvo::bench

#pragma once

#include "pontis/simulated_meter/line_timing.h"

#include <QtGlobal>
#include <vector>

namespace orvo::bench {

// A range of a meter's memory that the program read or wrote.
struct Span {
    bool ram = false;
    qint32 address = 0;
    qint32 length = 0;
};

// The line the slow-line benchmarks run on: 115200 baud 8N1 behind an
// adapter with the given latency.
LineTiming adapterLine(int latencyMs);

// The spans joined where they touch or overlap, by memory and address: the
// contiguous runs a merging reader could read in as few requests as possible.
std::vector<Span> contiguousRuns(std::vector<Span> spans);

// The least the line needs for some runs: one request for each 240 bytes of
// a run (15 pages, what one merged request may carry), each costing the
// latency and the wire time of its request and reply frames.
struct LineCost {
    int requests = 0;
    double ms = 0;
};
LineCost readCost(const std::vector<Span>& runs, const LineTiming& line);
LineCost writeCost(const std::vector<Span>& runs, const LineTiming& line);

// The wire time of that many characters on the line, in milliseconds.
double wireMs(const LineTiming& line, qint64 characters);

} // namespace orvo::bench

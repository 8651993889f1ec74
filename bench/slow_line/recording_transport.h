#pragma once

#include "line_cost.h"
#include "pontis/link/transport.h"

#include <memory>
#include <mutex>
#include <vector>

namespace orvo::bench {

// The reads a transport passed on since they were last taken. Shared with the
// transport, which the link may drop at any time; locked, since the link
// runs on a thread of its own.
class ReadLog {
public:
    void add(const Span& span);
    std::vector<Span> take();

private:
    std::mutex m_mutex;
    std::vector<Span> m_spans;
};

// A transport that passes every request on and notes each read in a log:
// which memory a read cycle asked for, to count the contiguous runs.
class RecordingTransport : public Transport {
public:
    RecordingTransport(std::unique_ptr<Transport> inner, std::shared_ptr<ReadLog> log);

    PontisReply setPowerMode(std::int16_t index) override;
    PontisReply readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                           bool repeat) override;
    PontisReply writeMemory(std::uint16_t address, const QByteArray& data, bool ram) override;
    void close() override;
    QString description() const override { return m_inner->description(); }

private:
    std::unique_ptr<Transport> m_inner;
    std::shared_ptr<ReadLog> m_log;
};

} // namespace orvo::bench

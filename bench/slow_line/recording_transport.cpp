/*
 * Wraps a transport so that each read's range goes into a shared, mutex-guarded log, and passes
 * every call on unchanged.
 */
#include "recording_transport.h"

namespace orvo::bench {

void ReadLog::add(const Span& span) {
    const std::lock_guard lock(m_mutex);
    m_spans.push_back(span);
}

std::vector<Span> ReadLog::take() {
    const std::lock_guard lock(m_mutex);
    // Leaves the log empty, so each read is taken once.
    return std::exchange(m_spans, {});
}

RecordingTransport::RecordingTransport(std::unique_ptr<Transport> inner,
                                       std::shared_ptr<ReadLog> log)
    : m_inner(std::move(inner)), m_log(std::move(log)) {}

PontisReply RecordingTransport::setPowerMode(std::int16_t index) {
    return m_inner->setPowerMode(index);
}

PontisReply RecordingTransport::readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                                           bool repeat) {
    // A zero length is logged as 16 bytes. The read is logged before it is passed on, so it is
    // noted even when the inner call fails.
    m_log->add({ram, address, length == 0 ? 16 : length});
    return m_inner->readMemory(address, length, ram, repeat);
}

PontisReply RecordingTransport::writeMemory(std::uint16_t address, const QByteArray& data,
                                            bool ram) {
    return m_inner->writeMemory(address, data, ram);
}

void RecordingTransport::close() {
    m_inner->close();
}

} // namespace orvo::bench

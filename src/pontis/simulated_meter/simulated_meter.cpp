/*
 * Simulates a meter that answers link requests from in-memory RAM and EEPROM images. answer
 * dispatches each LinkRequest to setPowerMode, readMemory or writeMemory. Each of these records
 * the request in a bounded log and then checks the scheduled faults. A read first brings live
 * values up to the wall clock unless m_manualClock is set, and live values are stored into the
 * images big-endian. After a write lands, byte limits and bit links run on it.
 */
#include "pontis/simulated_meter/simulated_meter.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvo {

namespace {

// A walk takes one random step for each 500 ms boundary of the meter clock.
constexpr std::int64_t WalkStepMs = 500;

// The steps a live value takes in one advance. After a long pause (a computer
// that slept, a day skipped at once) a value is as random after this many
// steps as after all of them, and the work stays bounded whatever the
// profile's period; the parity is kept, so that a word of one flipping bit
// ends where all the flips would leave it.
std::int64_t stepsWithin(std::int64_t n) {
    constexpr std::int64_t MaxSteps = 4096;
    // For example, 10001 steps become 4096 + 5905 % 2 = 4097, which is bounded and odd like 10001.
    return n <= MaxSteps ? n : MaxSteps + (n - MaxSteps) % 2;
}
constexpr int PageSize = 16;

std::int64_t wallClockMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

PontisReply faultReply(SimulatedMeter::Fault fault) {
    using F = SimulatedMeter::Fault;
    switch (fault) {
    case F::TimeOut:
    case F::Silent:
    case F::ReplyLost:
        // As on a real line, the program cannot tell a request that never
        // arrived from an answer that was lost.
        return PontisReply::failure(PontisReply::TimeOut | PontisReply::Silent |
                                        PontisReply::Unanswered,
                                    QStringLiteral("Meter did not answer"),
                                    QStringLiteral("simulated meter: no reply within time-out"));
    case F::Repeat:
        return PontisReply::failure(PontisReply::Repeat,
                                    QStringLiteral("Meter asked to repeat the request"),
                                    QStringLiteral("simulated meter: repeat request"));
    case F::WriteFail:
        return PontisReply::failure(0, QStringLiteral("Write to meter failed"),
                                    QStringLiteral("simulated meter: write refused"));
    case F::InterfaceLost:
        break;
    }
    return PontisReply::failure(PontisReply::Lost | PontisReply::Down,
                                QStringLiteral("Link device lost"),
                                QStringLiteral("simulated meter: interface gone"));
}

bool faultApplies(SimulatedMeter::Fault fault, SimulatedMeter::Request::Kind kind) {
    using F = SimulatedMeter::Fault;
    using K = SimulatedMeter::Request::Kind;
    // Repeat hits only reads, and WriteFail and ReplyLost hit only writes. TimeOut, Silent and
    // InterfaceLost hit every kind.
    if (fault == F::Repeat)
        return kind == K::Read;
    if (fault == F::WriteFail || fault == F::ReplyLost)
        return kind == K::Write;
    return true;
}

} // namespace

SimulatedMeter::SimulatedMeter() : SimulatedMeter(256, 2048) {
    // Identification as the demo meter reports it: type 258, memory map 5.
    poke(true, 44, QByteArray::fromHex("00010205"));
    poke(false, 8, QByteArray::fromHex("0012D687"));
    poke(false, 12, QByteArray::fromHex("00010205"));
}

SimulatedMeter::SimulatedMeter(std::int32_t ramSize, std::int32_t eepromSize)
    : m_ram(std::clamp(ramSize, 0, MaxImageSize), '\0'),
      m_eeprom(std::clamp(eepromSize, 0, MaxImageSize), '\0') {}

bool SimulatedMeter::poke(bool ram, std::int32_t address, const QByteArray& bytes) {
    QByteArray& image = ram ? m_ram : m_eeprom;
    // Written as address > size - length so the test cannot overflow. A write that would cross the
    // end changes nothing and returns false, while an empty write exactly at the end is accepted.
    if (address < 0 || address > image.size() - bytes.size())
        return false;
    std::copy(bytes.begin(), bytes.end(), image.begin() + address);
    return true;
}

int SimulatedMeter::count(Request::Kind kind) const {
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                          [kind](const Request& r) { return r.kind == kind; }));
}

void SimulatedMeter::record(const Request& request) {
    // Dropping the oldest half at once keeps the log under MaxRequestLog and trims it rarely;
    // count() sees only the entries kept.
    if (m_requests.size() >= MaxRequestLog)
        m_requests.erase(m_requests.begin(),
                         m_requests.begin() + static_cast<std::ptrdiff_t>(MaxRequestLog / 2));
    m_requests.push_back(request);
}

void SimulatedMeter::scheduleFault(Fault fault, int count) {
    // A count of 0 schedules nothing. Any negative count becomes -1, which takeFault never
    // decrements, so that fault stays until resetFaults.
    if (count != 0)
        m_faults.push_back({fault, count < 0 ? -1 : count});
}

void SimulatedMeter::resetFaults() {
    m_faults.clear();
}

std::optional<SimulatedMeter::Fault> SimulatedMeter::takeFault(Request::Kind kind) {
    // Faults are tried in the order they were scheduled; entries that do not apply to this kind
    // are skipped and keep their count. For example, Repeat scheduled with count 2 hits the next
    // two reads, and writes in between pass it by.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!faultApplies(it->fault, kind))
            continue;
        const Fault fault = it->fault;
        // Erasing invalidates the iterator, which is why the fault was copied first and the loop
        // returns at once.
        if (it->remaining > 0 && --it->remaining == 0)
            m_faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

PontisReply SimulatedMeter::answer(const LinkRequest& request) {
    switch (request.code) {
    case LinkCode::PowerMode:
        return setPowerMode(request.powerMode);
    case LinkCode::Read:
        return readMemory(request.address, request.length, request.ram, request.repeat);
    case LinkCode::Write:
        return writeMemory(request.address, request.data, request.ram);
    default:
        return PontisReply::failure(
            0, QStringLiteral("Not a request"),
            QStringLiteral("simulated meter: code %1").arg(static_cast<int>(request.code)));
    }
}

PontisReply SimulatedMeter::setPowerMode(std::int16_t index) {
    record({Request::Kind::PowerMode, index, 0, false, false});
    if (const auto fault = takeFault(Request::Kind::PowerMode))
        return faultReply(*fault);
    m_powerMode = index;
    return {};
}

PontisReply SimulatedMeter::readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                                       bool repeat) {
    const int n = length == 0 ? PageSize : length;
    record({Request::Kind::Read, address, n, ram, repeat});
    if (const auto fault = takeFault(Request::Kind::Read))
        return faultReply(*fault);
    if (!awake())
        return faultReply(Fault::Silent);
    // m_readLimit caps the length served; its reject flag changes only the message.
    if (n > m_readLimit.maxLength)
        return PontisReply::failure(
            0,
            m_readLimit.reject ? QStringLiteral("Meter rejected the request")
                               : QStringLiteral("Address out of range"),
            QStringLiteral("simulated meter: read of %1 bytes, at most %2 served")
                .arg(n)
                .arg(m_readLimit.maxLength));
    // Live values advance before the bytes are copied, so the read sees them as of the current
    // time.
    followClock();
    const QByteArray& image = ram ? m_ram : m_eeprom;
    if (address + n > image.size())
        return PontisReply::failure(
            0, QStringLiteral("Address out of range"),
            QStringLiteral("simulated meter: read of %1 bytes at %2").arg(n).arg(address));
    PontisReply reply;
    reply.setData(image.mid(address, n));
    return reply;
}

PontisReply SimulatedMeter::writeMemory(std::uint16_t address, const QByteArray& data, bool ram) {
    record({Request::Kind::Write, address, static_cast<std::int32_t>(data.size()), ram, false});
    const auto fault = takeFault(Request::Kind::Write);
    // ReplyLost lets the write go through and drops only its reply, below; every other write fault
    // stops before memory changes.
    if (fault && *fault != Fault::ReplyLost)
        return faultReply(*fault);
    if (!awake())
        return faultReply(Fault::Silent);
    if (data.isEmpty() || !poke(ram, address, data))
        return PontisReply::failure(0, QStringLiteral("Address out of range"),
                                    QStringLiteral("simulated meter: write of %1 bytes at %2")
                                        .arg(data.size())
                                        .arg(address));
    applyLimits(ram, address, static_cast<std::int32_t>(data.size()));
    applyBitLinks();
    // Written, and the program hears nothing of it.
    return fault ? faultReply(*fault) : PontisReply();
}

void SimulatedMeter::limitByte(bool ram, std::int32_t address, std::uint8_t max) {
    // Only later writes are clamped: what the meter holds now stays.
    m_limits.push_back({{ram, address, 1, false}, 0, max});
}

void SimulatedMeter::followClock() {
    if (m_manualClock)
        return;
    const std::int64_t now = wallClockMs();
    if (m_startMs < 0)
        m_startMs = now;
    // The first call fixes m_startMs. elapsed is the wall time since then, less what advance has
    // already covered: a start at 1000, now at 3500 and m_clockMs at 2000 give 500.
    const std::int64_t elapsed = now - m_startMs - m_clockMs;
    if (elapsed > 0)
        advance(elapsed);
}

void SimulatedMeter::advance(std::int64_t ms) {
    if (ms <= 0)
        return;
    for (LiveValue& value : m_live) {
        // step reads m_clockMs as its starting time, so m_clockMs may move only after every value
        // has stepped.
        step(value, ms);
        store(value);
    }
    applyBitLinks();
    m_clockMs += ms;
}

void SimulatedMeter::step(LiveValue& v, std::int64_t ms) {
    using K = LiveValue::Kind;
    const std::int64_t from = m_clockMs, to = m_clockMs + ms;
    if (v.kind == K::Walk) {
        std::uniform_int_distribution<std::int64_t> delta(-v.step, v.step);
        // Counting boundaries of absolute time makes the number of steps independent of how
        // advances are split. From 499 to 1001 ms crosses 2 boundaries, and so does 499 to 700
        // followed by 700 to 1001 (1 + 1).
        for (std::int64_t n = stepsWithin(to / WalkStepMs - from / WalkStepMs); n > 0; --n)
            v.value = std::clamp(v.value + delta(m_random), v.min, v.max);
    } else if (v.kind == K::Sine && v.periodMs > 0) {
        // A sine depends only on the current time, not on its history. With min 0, max 100 and a
        // period of 4000 ms, 1000 ms gives phase pi/2 and a value of 50 + 50 = 100.
        const double phase = 2.0 * std::numbers::pi * double(to % v.periodMs) / double(v.periodMs);
        const double mid = double(v.min + v.max) / 2.0, amp = double(v.max - v.min) / 2.0;
        v.value = std::llround(mid + amp * std::sin(phase));
    } else if (v.kind == K::Bits && v.periodMs > 0 && v.step != 0) {
        // Here step is a mask: each period boundary flips one randomly chosen set bit among its
        // low 32 bits.
        std::vector<int> bits;
        for (int b = 0; b < 32; ++b)
            if (v.step & (std::int64_t(1) << b))
                bits.push_back(b);
        std::uniform_int_distribution<std::size_t> pick(0, bits.size() - 1);
        for (std::int64_t n = stepsWithin(to / v.periodMs - from / v.periodMs); n > 0; --n)
            v.value ^= std::int64_t(1) << bits[pick(m_random)];
    }
}

void SimulatedMeter::store(const LiveValue& v) {
    // The value is written most significant byte first, in size bytes, and higher bytes are
    // dropped; -1 in two bytes is FF FF. poke's result is ignored, so a place past the image's end
    // leaves the image unchanged.
    QByteArray bytes(v.where.size, '\0');
    auto raw = static_cast<std::uint64_t>(v.value);
    for (int i = v.where.size - 1; i >= 0; --i, raw >>= 8)
        bytes[i] = static_cast<char>(raw & 0xFF);
    poke(v.where.ram, v.where.address, bytes);
}

void SimulatedMeter::addLiveValue(const LiveValue& value) {
    // Stored at once, so the image holds the starting value before any advance.
    m_live.push_back(value);
    store(m_live.back());
}

} // namespace orvo

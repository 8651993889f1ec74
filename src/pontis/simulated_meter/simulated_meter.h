#pragma once

#include "meter_description/address_space.h"
#include "pontis/link/pontis_reply.h"
#include "pontis/protocol/link_request.h"
#include "pontis/simulated_meter/line_timing.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace orvo {

// A model of a Zentor meter: RAM and EEPROM images, live values that change
// over time, power modes and a fault schedule. It serves the in-process
// transport and the serial-line emulator alike.
class SimulatedMeter {
public:
    // Where a named value lives in the meter.
    struct Location {
        bool ram = true;
        std::int32_t address = 0;
        std::uint8_t size = 1;
        bool isSigned = false;
    };
    // Turns a memory-map name into a location, for profiles that name values.
    using Resolver = std::function<std::optional<Location>(const QString& name)>;

    enum class Fault {
        TimeOut,       // the next requests get no answer in time
        Repeat,        // the next reads are answered with a repeat request
        WriteFail,     // the next writes fail
        Silent,        // the meter stops answering until reset
        InterfaceLost, // the link device is gone until reset
        ReplyLost,     // the next writes are made, but their answers are lost
    };

    struct LiveValue {
        enum class Kind { Walk, Sine, Bits, Const };
        QString name;
        Location where;
        Kind kind = Kind::Const;
        std::int64_t min = 0, max = 0, value = 0, step = 0;
        std::int64_t periodMs = 0; // sine: period; bits: how often a bit flips
    };

    // A setting that shows in a live value: the target's MASK bits follow the
    // source's SOURCE MASK bits (copy), or are held clear while those are
    // all clear (gate).
    struct BitLink {
        Location target;
        std::uint32_t mask = 0;
        Location source;
        std::uint32_t sourceMask = 0;
        bool copy = true;
    };
    // A value the meter keeps within MIN..MAX whatever is written to it.
    struct Limit {
        Location where;
        std::int64_t min = 0;
        std::int64_t max = 0;
    };

    struct Request {
        enum class Kind { PowerMode, Read, Write };
        Kind kind;
        std::int32_t address = 0;
        std::int32_t length = 0;
        bool ram = false;
        bool repeat = false;
    };

    // The longest read the meter serves. A meter that serves pages only
    // refuses a longer read ("Address out of range") or, with reject, takes
    // it for a malformed request.
    struct ReadLimit {
        static constexpr int Longest = 255; // what the length byte carries
        int maxLength = Longest;
        bool reject = false;
    };

    // Addresses reach the meter as two bytes, so a memory holds at most this.
    static constexpr std::int32_t MaxImageSize = MeterAddressSpace;

    SimulatedMeter(); // the built-in demo meter
    SimulatedMeter(std::int32_t ramSize, std::int32_t eepromSize);

    // Loads a profile file (see docs/simulated-meter.md). Throws orvo::Error
    // naming the line on a malformed profile.
    void loadProfile(const QString& path, const Resolver& resolver = {});
    void loadProfileText(const QString& text, const QString& origin = QStringLiteral("profile"),
                         const Resolver& resolver = {});

    PontisReply setPowerMode(std::int16_t index);
    PontisReply readMemory(std::uint16_t address, std::uint8_t length, bool ram, bool repeat);
    PontisReply writeMemory(std::uint16_t address, const QByteArray& data, bool ram);
    // A request as it arrives over the serial line, answered by the call above
    // that it names.
    PontisReply answer(const LinkRequest& request);

    // Fault schedule: count requests affected, or -1 until resetFaults().
    void scheduleFault(Fault fault, int count = 1);
    void resetFaults();
    // A byte the meter clamps: a write stores at most max there and still
    // reports success, as a meter does with a setting out of its range.
    void limitByte(bool ram, std::int32_t address, std::uint8_t max);

    // Live values follow the clock; a manual clock moves only with advance().
    void setManualClock(bool manual) { m_manualClock = manual; }
    void advance(std::int64_t ms);
    void addLiveValue(const LiveValue& value);
    const std::vector<LiveValue>& liveValues() const { return m_live; }
    void addBitLink(const BitLink& link);
    void addLimit(const Limit& limit);

    QByteArray& ram() { return m_ram; }
    QByteArray& eeprom() { return m_eeprom; }
    const QByteArray& ram() const { return m_ram; }
    const QByteArray& eeprom() const { return m_eeprom; }
    bool poke(bool ram, std::int32_t address, const QByteArray& bytes);

    // How the line to this meter delays bytes. The model answers at once;
    // the transport or emulator that serves it applies this. Kept with the
    // meter so that one profile makes the same slow line in process and on
    // zentor-emu.
    const LineTiming& lineTiming() const { return m_lineTiming; }
    void setLineTiming(const LineTiming& timing) { m_lineTiming = timing; }

    const ReadLimit& readLimit() const { return m_readLimit; }
    void setReadLimit(const ReadLimit& limit) { m_readLimit = limit; }
    // Whether a read of this many bytes is a malformed request to the meter.
    bool rejectsRead(int length) const {
        return m_readLimit.reject && length > m_readLimit.maxLength;
    }

    std::int16_t powerMode() const { return m_powerMode; }
    bool awake() const { return m_powerMode > 0; }
    // The latest requests, oldest first; a long run keeps the newest
    // MaxRequestLog of them.
    static constexpr std::size_t MaxRequestLog = 100000;
    const std::vector<Request>& requests() const { return m_requests; }
    int count(Request::Kind kind) const;
    void clearRequests() { m_requests.clear(); }

private:
    struct ScheduledFault {
        Fault fault;
        int remaining; // -1: until reset
    };

    void record(const Request& request);
    std::optional<Fault> takeFault(Request::Kind kind);
    bool consume(Fault fault);
    void followClock();
    void step(LiveValue& value, std::int64_t ms);
    void store(const LiveValue& value);
    std::int64_t valueAt(const Location& where) const;
    void storeAt(const Location& where, std::int64_t value);
    void applyBitLinks();
    void applyLimits(bool ram, std::int32_t address, std::int32_t length);
    void applyProfileLine(const QString& key, const QString& value, const QString& where,
                          const Resolver& resolver);

    QByteArray m_ram;
    QByteArray m_eeprom;
    std::int16_t m_powerMode = 0;
    LineTiming m_lineTiming;
    ReadLimit m_readLimit;
    std::vector<LiveValue> m_live;
    std::vector<BitLink> m_links;
    std::vector<Limit> m_limits;
    std::deque<ScheduledFault> m_faults;
    std::vector<Request> m_requests;
    std::mt19937 m_random{20090224};
    bool m_manualClock = false;
    std::int64_t m_clockMs = 0;  // time the live values have followed so far
    std::int64_t m_startMs = -1; // wall clock at the first request
};

} // namespace orvo

// Reading a simulated meter's profile: plain "key = value" lines.
#include "pontis/simulated_meter/simulated_meter.h"

#include "platform/bounded_file.h"
#include "platform/error.h"
#include "platform/file_limits.h"
#include "pontis/transports/serial/serial_line.h"

#include <QFile>
#include <QRegularExpression>
#include <limits>

namespace orvo {

namespace {

// Every parse error ends here, so the thrown orvo::Error carries a "ORIGIN line N" prefix (or the
// path, when the file cannot be read). Because it is noreturn, helpers such as faultNamed and
// locate may end on a fail() call without a return.
[[noreturn]] void fail(const QString& where, const QString& what) {
    throw Error(errnum::InvalidArgument, QStringLiteral("SimulatedMeter"), where + ": " + what);
}

// Takes signed decimal, or hexadecimal after a 0x or 0X prefix, once spaces are trimmed: " 42 "
// gives 42 and "0x1F" gives 31. "1F" is read as decimal and fails, and so does "-0x10", because it
// does not start with the prefix. Empty text is never a number.
std::int64_t number(const QString& text, const QString& where) {
    bool ok = false;
    const QString t = text.trimmed();
    const std::int64_t n = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                               ? t.mid(2).toLongLong(&ok, 16)
                               : t.toLongLong(&ok, 10);
    if (!ok)
        fail(where, QStringLiteral("not a number: \"%1\"").arg(t));
    return n;
}

// Reads space-separated tokens of one or two hex digits each, so "0A ff 7" gives 0x0A 0xFF 0x07
// and "100" is refused by the length check. An empty value gives no bytes.
QByteArray hexBytes(const QString& text, const QString& where) {
    QByteArray bytes;
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int b = token.toInt(&ok, 16);
        if (!ok || token.size() > 2)
            fail(where, QStringLiteral("not a hexadecimal byte: \"%1\"").arg(token));
        bytes.append(static_cast<char>(b));
    }
    return bytes;
}

// Looks the name up without regard to case. Note that "lost" means InterfaceLost and "replylost"
// means ReplyLost. A fault line with no words passes an empty name, which matches nothing and
// throws.
SimulatedMeter::Fault faultNamed(const QString& name, const QString& where) {
    using F = SimulatedMeter::Fault;
    static const std::pair<const char*, F> kinds[] = {
        {"timeout", F::TimeOut}, {"repeat", F::Repeat},      {"writefail", F::WriteFail},
        {"silent", F::Silent},   {"lost", F::InterfaceLost}, {"replylost", F::ReplyLost}};
    for (const auto& [text, fault] : kinds)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return fault;
    fail(where, QStringLiteral("unknown fault \"%1\"").arg(name));
}

// How many requests a fault affects: a count, or -1 or "always" until reset.
int faultCount(const QString& text, const QString& where) {
    // "Always" in any case gives -1, the same as writing -1 itself.
    if (text.compare(QLatin1String("always"), Qt::CaseInsensitive) == 0)
        return -1;
    const std::int64_t n = number(text, where);
    // Anything below -1 or beyond int is refused. Zero is accepted and passed on as it is.
    if (n < -1 || n > std::numeric_limits<int>::max())
        fail(where, QStringLiteral("a fault count is a number of requests, -1 or \"always\""));
    return static_cast<int>(n);
}

// "ram:16:2:signed" / "eeprom:100:4" or a memory-map name for the resolver.
SimulatedMeter::Location locate(const QString& name, const QString& where,
                                const SimulatedMeter::Resolver& resolver) {
    // "ram:16:2:signed" gives RAM at address 16, two bytes, signed. The address goes through
    // number(), so "eeprom:0x40:1" works too. A fourth part other than "signed" leaves the value
    // unsigned, and parts after the fourth are ignored. Anything with fewer than three parts, or a
    // first part other than ram or eeprom, is handed to the resolver.
    const QStringList parts = name.split(QLatin1Char(':'));
    const QString memory = parts.front().toLower();
    if (parts.size() >= 3 &&
        (memory == QLatin1String("ram") || memory == QLatin1String("eeprom"))) {
        SimulatedMeter::Location loc;
        loc.ram = memory == QLatin1String("ram");
        loc.address = static_cast<std::int32_t>(number(parts[1], where));
        const std::int64_t size = number(parts[2], where);
        if (size < 1 || size > 4)
            fail(where, QStringLiteral("a live value has 1 to 4 bytes"));
        loc.size = static_cast<std::uint8_t>(size);
        loc.isSigned =
            parts.size() > 3 && parts[3].compare(QLatin1String("signed"), Qt::CaseInsensitive) == 0;
        return loc;
    }
    // The resolver is asked only when one was given. Its location is used as returned, without the
    // 1 to 4 byte check above.
    if (resolver)
        if (auto loc = resolver(name))
            return *loc;
    fail(where, QStringLiteral("unknown memory-map name \"%1\"").arg(name));
}

// The first word picks the kind, and the word count must match that kind exactly; bits takes three
// or four words. For example, "sine 0 100 60000" gives min 0, max 100, a 60000 ms period and a
// start at the midpoint, 50. A const leaves min and max at 0, so the range check below passes.
SimulatedMeter::LiveValue liveValue(const QString& name, const QString& spec, const QString& where,
                                    const SimulatedMeter::Resolver& resolver) {
    using K = SimulatedMeter::LiveValue::Kind;
    SimulatedMeter::LiveValue v;
    v.name = name;
    v.where = locate(name, where, resolver);
    const QStringList w = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString kind = w.value(0).toLower();
    auto arg = [&](int i) { return number(w.value(i), where); };
    if (kind == QLatin1String("walk") && w.size() == 5) {
        v.kind = K::Walk;
        v.min = arg(1), v.max = arg(2), v.value = arg(3), v.step = arg(4);
    } else if (kind == QLatin1String("sine") && w.size() == 4) {
        v.kind = K::Sine;
        v.min = arg(1), v.max = arg(2), v.periodMs = arg(3), v.value = (v.min + v.max) / 2;
    } else if (kind == QLatin1String("bits") && w.size() >= 3) {
        v.kind = K::Bits;
        v.step = arg(1), v.periodMs = arg(2), v.value = w.size() > 3 ? arg(3) : 0;
        // The flips pick among the low 32 bits; a mask with none of them has
        // nothing to flip.
        if ((v.step & 0xFFFFFFFF) == 0 && v.step != 0)
            fail(where, QStringLiteral("the bits mask %1 of \"%2\" has none of the low 32 bits")
                            .arg(w.value(1), name));
    } else if (kind == QLatin1String("const") && w.size() == 2) {
        v.value = arg(1);
    } else {
        fail(where, QStringLiteral("a live value is \"walk MIN MAX START STEP\", \"sine MIN MAX "
                                   "PERIOD\", \"bits MASK PERIOD [START]\" or \"const VALUE\""));
    }
    // Applies to every kind. For bits, step holds the mask, so a negative mask is refused here.
    if (v.min > v.max || v.periodMs < 0 || v.step < 0)
        fail(where, QStringLiteral("a live value's range, step or period is inverted"));
    return v;
}

// "follow NAME MASK = SOURCE SOURCEMASK copy|gate"
SimulatedMeter::BitLink bitLink(const QString& target, const QString& spec, const QString& where,
                                const SimulatedMeter::Resolver& resolver) {
    // The key after "follow " holds "NAME MASK" and the value holds "SOURCE SOURCEMASK MODE". For
    // example, "follow ram:4:1 0x01 = ram:8:1 0x80 gate" keeps bit 0 of RAM byte 4 clear while bit
    // 7 of byte 8 is clear.
    const QStringList t = target.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList w = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString mode = w.value(2).toLower();
    if (t.size() != 2 || w.size() != 3 ||
        (mode != QLatin1String("copy") && mode != QLatin1String("gate")))
        fail(where, QStringLiteral("a follow line is \"follow NAME MASK = SOURCE SOURCEMASK "
                                   "copy|gate\""));
    SimulatedMeter::BitLink link;
    link.target = locate(t[0], where, resolver);
    link.mask = static_cast<std::uint32_t>(number(t[1], where));
    link.source = locate(w[0], where, resolver);
    link.sourceMask = static_cast<std::uint32_t>(number(w[1], where));
    link.copy = mode == QLatin1String("copy");
    return link;
}

// "limit NAME = MIN MAX"
SimulatedMeter::Limit limit(const QString& name, const QString& spec, const QString& where,
                            const SimulatedMeter::Resolver& resolver) {
    // "limit ram:20:1 = 0 99" gives a Limit on RAM byte 20 from 0 to 99. The braces fill where,
    // min and max in the struct's field order.
    const QStringList w = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() != 2)
        fail(where, QStringLiteral("a limit line is \"limit NAME = MIN MAX\""));
    SimulatedMeter::Limit l{locate(name, where, resolver), number(w[0], where),
                            number(w[1], where)};
    if (l.min > l.max)
        fail(where, QStringLiteral("a limit's range is inverted"));
    return l;
}

// "max_read = BYTES [refuse|reject]"
SimulatedMeter::ReadLimit parsedReadLimit(const QString& value, const QString& where) {
    const QStringList w = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // With only BYTES given, the mode defaults to refuse. The isEmpty test comes before w[0] is
    // used, so an empty value fails cleanly.
    const QString how = w.value(1, QStringLiteral("refuse")).toLower();
    if (w.isEmpty() || w.size() > 2 ||
        (how != QLatin1String("refuse") && how != QLatin1String("reject")))
        fail(where, QStringLiteral("a read limit is \"BYTES [refuse|reject]\""));
    const std::int64_t bytes = number(w[0], where);
    // The upper bound is what the one length byte can carry. So "64 reject" gives {64, true},
    // while "300" fails.
    if (bytes < 1 || bytes > SimulatedMeter::ReadLimit::Longest)
        fail(where, QStringLiteral("a read limit is 1 to %1 bytes")
                        .arg(SimulatedMeter::ReadLimit::Longest));
    return {static_cast<int>(bytes), how == QLatin1String("reject")};
}

// "latency = MS"
int latencyMs(const QString& value, const QString& where) {
    // Both bounds come from LineTiming, so the profile accepts exactly the latencies the line
    // model allows.
    const std::int64_t ms = number(value, where);
    if (ms < 0 || ms > LineTiming::MaxLatencyMs)
        fail(where, QStringLiteral("a latency is 0 to %1 ms").arg(LineTiming::MaxLatencyMs));
    return static_cast<int>(ms);
}

// "pace = off" or "pace = RATE [FRAME]"
LineTiming paced(LineTiming timing, const QString& value, const QString& where) {
    // "off" clears only paceBaud, leaving latency and bits per character as they were. Because
    // timing is a copy, a throw here leaves the meter's line timing unchanged.
    const QStringList w = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() == 1 && w[0].compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        timing.paceBaud = 0;
        return timing;
    }
    const std::int64_t rate = number(w.value(0), where);
    QString error;
    // SerialLine::parse runs only when there are at most two words and the rate is in bounds. The
    // frame defaults to 8N1, so "pace = 9600 7E1" and "pace = 9600" both work. Any failure gives
    // the one general message below.
    const std::optional<SerialLine> line =
        w.size() <= 2 && rate >= LineTiming::MinPaceBaud && rate <= LineTiming::MaxPaceBaud
            ? SerialLine::parse(static_cast<int>(rate), w.value(1, QStringLiteral("8N1")), &error)
            : std::nullopt;
    if (!line)
        fail(where, QStringLiteral("a pace is \"off\" or a line rate from %1 to %2 with an "
                                   "optional character frame such as 8N1")
                        .arg(LineTiming::MinPaceBaud)
                        .arg(LineTiming::MaxPaceBaud));
    timing.paceBaud = line->baudRate;
    timing.bitsPerCharacter = line->bitsPerCharacter();
    return timing;
}

} // namespace

// The read is capped at the meter-profile file limit. An unreadable or oversized file is reported
// against the path. Otherwise the bytes are decoded as UTF-8 and the path becomes the origin, so
// later errors read "PATH line N".
void SimulatedMeter::loadProfile(const QString& path, const Resolver& resolver) {
    const platform::BoundedFile file =
        platform::readBoundedFile(path, platform::filelimit::MeterProfile);
    if (!file.ok())
        fail(path, QStringLiteral("cannot read the profile: ") + file.reason);
    loadProfileText(QString::fromUtf8(file.bytes), path, resolver);
}

void SimulatedMeter::loadProfileText(const QString& text, const QString& origin,
                                     const Resolver& resolver) {
    // Splits on CRLF, CR or LF alike. Numbering counts blank and comment lines, so "line N"
    // matches what an editor shows.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (int i = 0; i < lines.size(); ++i) {
        // Everything from the first '#' on is dropped, so no value can contain '#'.
        const QString line = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QString where = QStringLiteral("%1 line %2").arg(origin).arg(i + 1);
        // Only the first '=' splits the line, so the value itself may contain '='.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            fail(where, QStringLiteral("expected \"key = value\""));
        // Each line takes effect as soon as it is read. Lines before a failing one stay applied,
        // and order matters: a later ram_size line replaces the RAM image and loses earlier pokes
        // into it.
        applyProfileLine(line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), where, resolver);
    }
}

void SimulatedMeter::applyProfileLine(const QString& key, const QString& value,
                                      const QString& where, const Resolver& resolver) {
    // Matched against the key as written, ignoring case. \w+ admits "0x20", so "eeprom[0x20] = 01
    // 02" writes two bytes from address 32.
    static const QRegularExpression poke(QStringLiteral("^(ram|eeprom)\\[(\\w+)\\]$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The lowercased copy only chooses the branch. Names are cut from the original key, so
    // memory-map names keep their case for the resolver.
    const QString k = key.toLower();
    if (k == QLatin1String("ram_size") || k == QLatin1String("eeprom_size")) {
        const std::int64_t size = number(value, where);
        if (size < 1 || size > SimulatedMeter::MaxImageSize)
            fail(where, QStringLiteral("a memory size is 1 to 65536 bytes"));
        (k == QLatin1String("ram_size") ? m_ram : m_eeprom) = QByteArray(size, '\0');
    } else if (const auto m = poke.match(key); m.hasMatch()) {
        const bool ram = m.captured(1).compare(QLatin1String("ram"), Qt::CaseInsensitive) == 0;
        const std::int64_t address = number(m.captured(2), where);
        // poke() returning false, for bytes that run past the current image, is reported as
        // outside the memory.
        if (address < 0 || address > SimulatedMeter::MaxImageSize ||
            !this->poke(ram, static_cast<std::int32_t>(address), hexBytes(value, where)))
            fail(where, QStringLiteral("bytes outside the memory"));
    } else if (k.startsWith(QLatin1String("live "))) {
        // The prefixes "live ", "follow " and "limit " are 5, 7 and 6 characters long, which is
        // where these cuts fall.
        addLiveValue(liveValue(key.mid(5).trimmed(), value, where, resolver));
    } else if (k.startsWith(QLatin1String("follow "))) {
        addBitLink(bitLink(key.mid(7).trimmed(), value, where, resolver));
    } else if (k.startsWith(QLatin1String("limit "))) {
        addLimit(limit(key.mid(6).trimmed(), value, where, resolver));
    } else if (k == QLatin1String("fault")) {
        // "fault = timeout 3" affects the next three requests. With no count given, it affects
        // one.
        const QStringList w = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        scheduleFault(faultNamed(w.value(0), where),
                      faultCount(w.value(1, QStringLiteral("1")), where));
    } else if (k == QLatin1String("seed")) {
        // Reseeding makes the random choices from this point on repeat from run to run. Only the
        // low 32 bits of the number are kept.
        m_random.seed(static_cast<std::uint32_t>(number(value, where)));
    } else if (k == QLatin1String("latency")) {
        m_lineTiming.latencyMs = latencyMs(value, where);
    } else if (k == QLatin1String("pace")) {
        m_lineTiming = paced(m_lineTiming, value, where);
    } else if (k == QLatin1String("max_read")) {
        m_readLimit = parsedReadLimit(value, where);
    } else if (k == QLatin1String("clock")) {
        // Any value other than "manual" turns the manual clock off.
        m_manualClock = value.compare(QLatin1String("manual"), Qt::CaseInsensitive) == 0;
    } else {
        fail(where, QStringLiteral("unknown key \"%1\"").arg(key));
    }
}

} // namespace orvo

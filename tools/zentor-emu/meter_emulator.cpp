/*
 * Serves a simulated meter behind an emulated port. Bytes from the line are decoded into frames,
 * each request addressed to this meter goes to the meter model, and the answer is encoded and sent
 * back through the wire faults. start() loads the profile, applies the command line's timing, then
 * plugs the port. Plug and unplug reset the decoder, so a half-received frame never spans two
 * connections. A reply is written at once, written after a fault delay if the same port generation
 * is still open, or never sent. An unplug comes either from armed wire faults or from the model
 * reporting its interface lost.
 */
#include "meter_emulator.h"
#include "pontis/simulated_meter/profile_resolver.h"
#include <QFileInfo>

#include "platform/error.h"

#include <QTimer>

namespace orvo {

namespace {

// Address and sequence are copied so the requester can pair the reply with its request.
LinkFrame replyTo(const LinkFrame& request, LinkCode code, const QByteArray& payload = {}) {
    LinkFrame reply;
    reply.address = request.address;
    reply.sequence = request.sequence;
    reply.code = static_cast<std::uint8_t>(code);
    reply.payload = payload;
    return reply;
}

} // namespace

MeterEmulator::MeterEmulator(const Options& options, QObject* parent)
    : QObject(parent), m_options(options), m_port(options.port), m_line(m_port) {
    // Bytes come through the emulated line, which sits between the port and this meter.
    connect(&m_line, &EmulatedLine::received, this, &MeterEmulator::onReceived);
    // A port failure gives the same "unplugged" notice as an unplug on request. The decoder is
    // reset by plug() on the next open.
    connect(&m_port, &EmulatorPort::failed, this,
            [this](const QString& why) { Q_EMIT notice(QStringLiteral("unplugged ") + why); });
}

bool MeterEmulator::start(QString* error) {
    if (!m_options.profile.isEmpty()) {
        try {
            // Named live values resolve through the definitions beside the
            // profile unless a folder is given.
            const QString definitions =
                m_options.definitions.isEmpty()
                    ? QFileInfo(m_options.profile).absolutePath() + QStringLiteral("/Definitions")
                    : m_options.definitions;
            // Any Error from loading becomes start()'s error, and the port stays closed.
            loadProfileWithDefinitions(m_meter, m_options.profile, definitions);
        } catch (const Error& e) {
            *error = e.description();
            return false;
        }
    }
    // Timing is set before plugging, so the very first request already sees latency and pace.
    applyLineOptions();
    return plug(error);
}

// The command line's latency and pace stand above the profile's.
void MeterEmulator::applyLineOptions() {
    LineTiming timing = m_meter.lineTiming();
    // Only -1 means not given; 0 is a real override that removes the profile's latency.
    if (m_options.latencyMs >= 0)
        timing.latencyMs = m_options.latencyMs;
    if (m_options.pace) {
        timing.paceBaud = m_options.port.line.baudRate;
        timing.bitsPerCharacter = m_options.port.line.bitsPerCharacter();
    }
    // The model and the line get the same timing, so they cannot disagree about pace or latency.
    m_meter.setLineTiming(timing);
    m_line.setTiming(timing);
}

bool MeterEmulator::plug(QString* error) {
    // Drops any unfinished frame left from the last connection.
    m_decoder.reset();
    if (!m_port.open(error))
        return false;
    Q_EMIT notice(QStringLiteral("port ") + m_port.path());
    return true;
}

void MeterEmulator::unplug(const QString& why) {
    m_port.close();
    m_decoder.reset();
    Q_EMIT notice(QStringLiteral("unplugged ") + why);
}

void MeterEmulator::onReceived(const QByteArray& bytes) {
    for (const LinkFrameDecoder::Event& e : m_decoder.feed(bytes)) {
        // An earlier frame in the same batch may have unplugged the port. The rest of the batch is
        // then discarded rather than answered on a closed port.
        if (!m_port.isOpen())
            return;
        // A meter answers neither broken frames nor frames for other meters.
        if (!e.ok() || e.frame.address != m_options.busAddress || e.frame.isReply()) {
            ++m_stats.ignored;
            continue;
        }
        serve(e.frame);
    }
}

namespace {

WireFaults::Request requestKind(const std::optional<LinkRequest>& request) {
    if (!request)
        return WireFaults::Request::Other;
    if (request->code == LinkCode::Read)
        return WireFaults::Request::Read;
    if (request->code == LinkCode::Write)
        return WireFaults::Request::Write;
    return WireFaults::Request::Other;
}

} // namespace

void MeterEmulator::serve(const LinkFrame& frame) {
    ++m_stats.requests;
    const std::optional<LinkRequest> request = LinkRequest::fromFrame(frame);
    // Checked first, so every request counts toward an unplug, malformed ones as Other. The
    // request that unplugs gets no answer.
    if (m_wire.unplugDue(requestKind(request))) {
        unplug(QStringLiteral("on request"));
        return;
    }
    if (!request) {
        send(replyTo(frame, LinkCode::BadRequest, QByteArrayLiteral("malformed request")));
        return;
    }
    // A meter that serves pages only may take a longer read for garbage.
    if (request->code == LinkCode::Read && m_meter.rejectsRead(request->replyLength())) {
        send(replyTo(frame, LinkCode::BadRequest, QByteArrayLiteral("read too long")));
        return;
    }
    LinkFrame reply = replyTo(frame, LinkCode::Ok);
    switch (answer(*request, reply)) {
    case Outcome::Reply:
        send(reply);
        break;
    case Outcome::Silence:
        break;
    case Outcome::Unplug:
        unplug(QStringLiteral("interface lost"));
        break;
    }
}

MeterEmulator::Outcome MeterEmulator::answer(const LinkRequest& request, LinkFrame& reply) {
    switch (request.code) {
    case LinkCode::PowerMode:
        ++m_stats.powerModes;
        break;
    case LinkCode::Read:
        ++m_stats.reads;
        m_stats.repeatsAsked += request.repeat ? 1 : 0;
        break;
    default:
        ++m_stats.writes;
        break;
    }
    const PontisReply result = m_meter.answer(request);
    // The model keeps a log of requests for in-process tests; a long-running
    // emulator counts them itself instead.
    m_meter.clearRequests();
    // A lost interface overrides whatever reply the model built.
    if (result.InterfaceLost())
        return Outcome::Unplug;
    const std::optional<LinkFrame> frame =
        LinkRequest::replyFrame(result, reply.address, reply.sequence);
    // No frame means the model chose silence, and nothing is written.
    if (!frame)
        return Outcome::Silence;
    reply = *frame;
    return Outcome::Reply;
}

void MeterEmulator::send(const LinkFrame& reply) {
    const WireFaults::Outgoing out = m_wire.shape(reply.encode());
    if (!out.send)
        return;
    if (out.delayMs <= 0) {
        m_line.write(out.bytes);
        return;
    }
    // If the port is unplugged and plugged again before the timer fires, the generation no longer
    // matches and the held reply is dropped. The timer is bound to this object, so it cannot fire
    // after the emulator is destroyed.
    const int generation = m_port.generation();
    QTimer::singleShot(out.delayMs, this, [this, generation, bytes = out.bytes] {
        if (m_port.isOpen() && m_port.generation() == generation)
            m_line.write(bytes);
    });
}

} // namespace orvo

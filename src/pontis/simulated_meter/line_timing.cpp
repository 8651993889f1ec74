/*
 * Turns character counts into line time for a simulated meter; the time is zero when the line is
 * not paced.
 */
#include "pontis/simulated_meter/line_timing.h"

namespace orvo {

std::chrono::nanoseconds LineTiming::wireTime(qint64 characters) const {
    if (!paced() || characters <= 0)
        return std::chrono::nanoseconds(0);
    // Multiplying before dividing keeps whole nanoseconds: 16 characters at 9600 baud and 10 bits
    // take 16 * 10 * 1e9 / 9600 = 16,666,666 ns.
    return std::chrono::nanoseconds(characters * bitsPerCharacter * 1'000'000'000LL / paceBaud);
}

std::chrono::nanoseconds LineTiming::exchangeTime(qint64 requestCharacters,
                                                  qint64 replyCharacters) const {
    const std::chrono::nanoseconds request = wireTime(requestCharacters);
    // No reply means no latency, since the latency timer holds back only replies.
    if (replyCharacters <= 0)
        return request;
    return request + wireTime(replyCharacters) + std::chrono::milliseconds(latencyMs);
}

QString LineTiming::describe() const {
    const QString pace = paced() ? QStringLiteral("%1/%2").arg(paceBaud).arg(bitsPerCharacter)
                                 : QStringLiteral("off");
    return QStringLiteral("latency=%1 pace=%2").arg(latencyMs).arg(pace);
}

} // namespace orvo

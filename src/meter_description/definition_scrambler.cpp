/*
 * Scrambles and unscrambles definition text by adding or subtracting a repeating key, byte by
 * byte; both directions share shift and differ only in sign.
 */
#include "meter_description/definition_scrambler.h"

#include <cstdint>

namespace orvo {

namespace {

constexpr char KeyText[] = "Udw aorxejja mikntmmqpzjzr kvji elzwj qxm be opened. Reinstall the "
                           "program or ask the supplier for help.";
static_assert(sizeof(KeyText) - 1 == 104, "the key text has 104 characters");
// Only the first 103 characters are key codes.
constexpr qsizetype KeyLength = 103;

QByteArray shift(QByteArray bytes, int direction) {
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    // Walks in blocks of KeyLength, so the key index j - block restarts at 0 every 103 bytes: byte
    // 105 uses key code 2.
    for (qsizetype block = 0; block < n; block += KeyLength) {
        const qsizetype end = block + KeyLength < n ? block + KeyLength : n;
        for (qsizetype j = block; j < end; ++j) {
            const auto key = static_cast<std::uint8_t>(KeyText[j - block]);
            // The uint8_t cast wraps modulo 256, so subtracting exactly undoes adding.
            data[j] = static_cast<std::uint8_t>(data[j] + direction * key);
        }
    }
    return bytes;
}

} // namespace

QByteArray scrambleDefinitionBytes(QByteArray text) {
    return shift(std::move(text), +1);
}

QByteArray unscrambleDefinitionBytes(QByteArray stored) {
    return shift(std::move(stored), -1);
}

} // namespace orvo

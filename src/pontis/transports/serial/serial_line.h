#pragma once

#include <QString>
#include <optional>

namespace orvo {

// Line settings of a serial port: rate and character frame ("8N1").
struct SerialLine {
    int baudRate = 115200;
    int dataBits = 8;
    char parity = 'N'; // 'N', 'E' or 'O'
    int stopBits = 1;

    // Reads "8N1"-style text; null with *error set when it is not one.
    static std::optional<SerialLine> parse(int baudRate, const QString& frame, QString* error);
    // Start bit, data bits, parity bit and stop bits: one character on the wire.
    int bitsPerCharacter() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
    QString frameText() const;
};

} // namespace orvo

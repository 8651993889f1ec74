/*
 * Turns the configured frame text and baud into a SerialLine, and its frame back into text: " 8e1
 * " gives 8 data bits, parity 'E' and 1 stop bit, which render as "8E1".
 */
#include "pontis/transports/serial/serial_line.h"

namespace orvo {

std::optional<SerialLine> SerialLine::parse(int baudRate, const QString& frame, QString* error) {
    const QString f = frame.trimmed().toUpper();
    SerialLine line;
    line.baudRate = baudRate;
    // Exactly three characters after trimming and upper-casing: 7 or 8, then N, E or O, then 1 or
    // 2. "8N1" passes; "9N1" and "8N1.5" fail.
    const bool shaped = f.size() == 3 && (f[0] == QLatin1Char('7') || f[0] == QLatin1Char('8')) &&
                        QStringLiteral("NEO").contains(f[1]) &&
                        (f[2] == QLatin1Char('1') || f[2] == QLatin1Char('2'));
    if (!shaped) {
        *error = QStringLiteral("pontis.ini: line = \"%1\" is not a character frame such as "
                                "8N1, 8E1 or 7E2")
                     .arg(frame);
        return std::nullopt;
    }
    // The frame is checked first, so when both frame and baud are bad only the frame is reported.
    // Here the rate only has to be positive; whether it is supported is decided when SerialPort
    // configures the port.
    if (baudRate <= 0) {
        *error = QStringLiteral("pontis.ini: baud = %1 is not a line rate").arg(baudRate);
        return std::nullopt;
    }
    line.dataBits = f[0].digitValue();
    line.parity = f[1].toLatin1();
    line.stopBits = f[2].digitValue();
    return line;
}

QString SerialLine::frameText() const {
    return QStringLiteral("%1%2%3").arg(dataBits).arg(QLatin1Char(parity)).arg(stopBits);
}

} // namespace orvo

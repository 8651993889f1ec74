/*
 * Formats variable bytes for people and scripts, and parses addresses. shownValue follows the
 * desk's locale, while valueJson's text uses the C locale so that scripts see one number format.
 */
#include "value_json.h"

#include "cli_failure.h"
#include "values/raw_value.h"
#include "values/value_text.h"

#include <QLocale>

namespace orvo::cli {

namespace {

// Scripts and CSV files want one number format whatever the desk's locale.
const QLocale& scriptLocale() {
    static const QLocale c = QLocale::c();
    return c;
}

} // namespace

QString shownValue(const QByteArray& bytes, const values::VariableFormat& format) {
    return values::shownText(bytes, format, QLocale());
}

QJsonValue plainValue(const QByteArray& bytes, const values::VariableFormat& format) {
    // Hex formats come back as a hex string; a bit is true when any of its mask bits is set;
    // anything else is the scaled number.
    if (format.hex)
        return QString::fromLatin1(values::hexBytes(bytes));
    const std::int64_t raw = values::rawFromBytes(bytes, format.isSigned);
    if (format.bitMode)
        return (raw & format.mask) != 0;
    return values::scaled(raw, format);
}

QJsonObject valueJson(const CliVariable& variable, const QByteArray& bytes) {
    return {{QStringLiteral("name"), variable.name},
            {QStringLiteral("text"), values::shownText(bytes, variable.format, scriptLocale())},
            {QStringLiteral("value"), plainValue(bytes, variable.format)},
            {QStringLiteral("unit"), variable.format.unit},
            {QStringLiteral("raw"), QString::fromLatin1(values::hexBytes(bytes))}};
}

qint32 parseAddress(const QString& text) {
    QString digits = text.trimmed();
    int base = 10;
    // Both "0x" and "&H" switch to base 16, so "&H20" and "0x20" each give 32.
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ||
        digits.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        digits = digits.mid(2);
        base = 16;
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, base);
    // A sign or a stray character makes toUInt fail, so "-1" is refused as well as 65536.
    if (!ok || value > 0xFFFF)
        fail(BadInput, QStringLiteral("\"%1\" is not an address from 0 to 0xFFFF").arg(text));
    return qint32(value);
}

} // namespace orvo::cli

/*
 * Turns the raw bytes of a variable into text for the value plug-ins and their editors. checkSize
 * guards both entry points, so bytes of the wrong length raise orvo::Error. The bytes then come
 * out as hexadecimal, as a bit text chosen by the mask, or as a number scaled by Mult, Div and Add
 * and formatted by numberText. shownText adds a blank and the unit, while editText leaves the unit
 * off so the field can be parsed back.
 */
#include "values/value_text.h"

#include "platform/error.h"
#include "values/raw_value.h"

namespace orvo::values {

namespace {

void checkSize(const QByteArray& bytes, const VariableFormat& format) {
    if (bytes.size() != format.size)
        throw Error(
            errnum::InvalidArgument, QStringLiteral("Values"),
            QStringLiteral("%1 bytes for a value of %2").arg(bytes.size()).arg(format.size));
}

} // namespace

double scaled(std::int64_t raw, const VariableFormat& format) {
    // The product is taken in double, so a large raw times Mult does not overflow an integer.
    // Example: raw 1000, Mult 1, Div 10 and Add 5 give 105.
    return double(raw) * format.mult / format.div + format.add;
}

QString numberText(double number, const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(number, 'g', 15);
    // The 'g' format writes large or tiny numbers with a lowercase exponent, such as "1e+20"; that
    // exponent letter is turned into an uppercase E.
    return text.replace(QLatin1Char('e'), QLatin1Char('E'));
}

QString withUnit(const QString& number, const VariableFormat& format) {
    if (format.unit.isEmpty())
        return number;
    return number + QLatin1Char(' ') + format.unit;
}

QString shownText(const QByteArray& bytes, const VariableFormat& format, const QLocale& locale) {
    checkSize(bytes, format);
    if (format.hex)
        return QString::fromLatin1(hexBytes(bytes));
    const std::int64_t raw = rawFromBytes(bytes, format.isSigned);
    // Only the masked bits count: any of them set picks text1, none set picks text0.
    if (format.bitMode)
        return (raw & format.mask) == 0 ? format.text0 : format.text1;
    // As the value plug-in shows it: a blank and the unit, also an empty one.
    return numberText(scaled(raw, format), locale) + QLatin1Char(' ') + format.unit;
}

QString editText(const QByteArray& bytes, const VariableFormat& format, const QLocale& locale) {
    checkSize(bytes, format);
    if (format.hex)
        return QString::fromLatin1(hexBytes(bytes));
    return numberText(scaled(rawFromBytes(bytes, format.isSigned), format), locale);
}

} // namespace orvo::values

/*
 * Converts the loosely typed values of the meter description into text, flags and range-checked
 * whole numbers. Each public conversion first unwraps nested QVariants with plain. The numeric
 * conversions go through toNumber, which throws orvo::Error for anything that is not a finite
 * number, and toWhole then rounds the result and checks it against the target type's limits.
 */
#include "tessel/conversions.h"

#include "platform/error.h"

#include <cmath>
#include <limits>

namespace tessel {

namespace {

[[noreturn]] void typeMismatch() {
    throw orvo::Error(orvo::errnum::TypeMismatch, QStringLiteral("Tessel"),
                      QStringLiteral("Type mismatch"));
}

[[noreturn]] void overflow() {
    throw orvo::Error(orvo::errnum::Overflow, QStringLiteral("Tessel"), QStringLiteral("Overflow"));
}

// A member declared to return a QVariant can arrive wrapped in one more.
const QVariant& plain(const QVariant& value) {
    // Unwraps as many layers as there are, so a QVariant holding a QVariant holding an int yields
    // the int.
    const QVariant* v = &value;
    while (v->metaType().id() == QMetaType::QVariant)
        v = static_cast<const QVariant*>(v->constData());
    return *v;
}

bool isText(const QVariant& value) {
    return value.metaType().id() == QMetaType::QString ||
           value.metaType().id() == QMetaType::QByteArray;
}

double toNumber(const QVariant& wrapped) {
    const QVariant& value = plain(wrapped);
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0; // a true flag is all bits set
    bool ok = false;
    double number = 0.0;
    // Text is trimmed first, so " 12 " reads as 12; an invalid QVariant leaves ok false and
    // becomes a type mismatch.
    if (isText(value))
        number = value.toString().trimmed().toDouble(&ok);
    else if (value.isValid())
        number = value.toDouble(&ok);
    if (!ok)
        typeMismatch();
    if (!std::isfinite(number))
        overflow();
    return number;
}

template <class T> T toWhole(const QVariant& value) {
    // Rounds before the range check: 2.5 gives 2 and 3.5 gives 4, while toByte of 255.6 rounds to
    // 256 and overflows.
    const double rounded = std::nearbyint(toNumber(value)); // ties to even
    if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<T>::max()))
        overflow();
    return static_cast<T>(rounded);
}

} // namespace

QString toText(const QVariant& wrapped) {
    const QVariant& value = plain(wrapped);
    // Gives "True" or "False" rather than QVariant's lower-case text.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

bool toBool(const QVariant& wrapped) {
    const QVariant& value = plain(wrapped);
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (isText(value)) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // Any other text must read as a number: "1" is true, while "yes" raises a type mismatch.
    return toNumber(value) != 0.0;
}

std::int16_t toInt16(const QVariant& value) {
    return toWhole<std::int16_t>(value);
}
std::int32_t toInt32(const QVariant& value) {
    return toWhole<std::int32_t>(value);
}
std::uint8_t toByte(const QVariant& value) {
    return toWhole<std::uint8_t>(value);
}

} // namespace tessel

/*
 * Converts arguments of calls by name to a parameter's type, with rounding and range checks of its
 * own for whole-number parameters. convertArgument asks wholeNumberRange whether the parameter is
 * a whole-number type, and wholeNumber whether the value reads as a number. Only when both answer
 * is the value rounded, checked against the range and built as a 64-bit integer before the final
 * conversion. Every other case, booleans included, goes through QVariant::convert.
 */
#include "platform/late_binding_numbers.h"

#include "platform/error.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>

namespace orvo::platform {

namespace {

[[noreturn]] void raiseTypeMismatch(const QString& member) {
    throw Error(errnum::TypeMismatch, QStringLiteral("late binding"),
                QStringLiteral("Type mismatch in a call of ") + member);
}

[[noreturn]] void raiseOverflow(const QString& member) {
    throw Error(errnum::Overflow, QStringLiteral("late binding"),
                QStringLiteral("Overflow in a call of ") + member);
}

// The range of a whole-number type; nothing for any other type. A long double
// holds every 64-bit value exactly.
struct Range {
    long double lo;
    long double hi;
    bool isSigned;
};

// The limits are widened to long double so that signed and unsigned bounds compare in one type.
template <class T> Range rangeOf() {
    return {static_cast<long double>(std::numeric_limits<T>::min()),
            static_cast<long double>(std::numeric_limits<T>::max()),
            std::numeric_limits<T>::is_signed};
}

std::optional<Range> wholeNumberRange(QMetaType type) {
    switch (type.id()) {
    case QMetaType::Char:
        return rangeOf<char>();
    case QMetaType::SChar:
        return rangeOf<signed char>();
    case QMetaType::UChar:
        return rangeOf<unsigned char>();
    case QMetaType::Short:
        return rangeOf<short>();
    case QMetaType::UShort:
        return rangeOf<unsigned short>();
    case QMetaType::Int:
        return rangeOf<int>();
    case QMetaType::UInt:
        return rangeOf<unsigned int>();
    case QMetaType::Long:
        return rangeOf<long>();
    case QMetaType::ULong:
        return rangeOf<unsigned long>();
    case QMetaType::LongLong:
        return rangeOf<qlonglong>();
    case QMetaType::ULongLong:
        return rangeOf<qulonglong>();
    default:
        return std::nullopt;
    }
}

// The value as a whole number, halves rounded to even; nothing when it is no
// number (booleans and other types convert as QVariant does).
std::optional<long double> wholeNumber(const QVariant& value, const QString& member) {
    long double x = 0;
    switch (value.metaType().id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return static_cast<long double>(value.toLongLong());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return static_cast<long double>(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        x = value.toDouble();
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // Text is read with the C locale, so "2.5" parses the same under any system locale; text
        // that is no number raises a type mismatch instead of falling back to QVariant.
        x = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (!ok)
            raiseTypeMismatch(member);
        break;
    }
    default:
        return std::nullopt;
    }
    // A NaN would compare false against both bounds and slip through the range check, so
    // non-finite values raise overflow here.
    if (!std::isfinite(x))
        raiseOverflow(member);
    // For example, 2.5 becomes 2 and 3.5 becomes 4.
    return std::nearbyint(x); // the default rounding mode: halves to even
}

} // namespace

QVariant convertArgument(const QVariant& value, QMetaType type, const QString& member) {
    if (type.id() == QMetaType::QVariant || value.metaType() == type)
        return value;
    if (const std::optional<Range> range = wholeNumberRange(type)) {
        if (const std::optional<long double> n = wholeNumber(value, member)) {
            // For example, 40000.0 passed to a short is above 32767 and raises overflow instead of
            // wrapping to a negative value.
            if (*n < range->lo || *n > range->hi)
                raiseOverflow(member);
            // The rounded value is built exactly as a 64-bit integer first; convert then only
            // narrows it, and the value is already known to fit.
            QVariant whole = range->isSigned ? QVariant(qlonglong(*n)) : QVariant(qulonglong(*n));
            if (!whole.convert(type))
                raiseTypeMismatch(member);
            return whole;
        }
    }
    QVariant converted = value;
    if (!converted.convert(type))
        raiseTypeMismatch(member);
    return converted;
}

} // namespace orvo::platform

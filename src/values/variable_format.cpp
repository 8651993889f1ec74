/*
 * Builds a VariableFormat from a memory-map variable object through late-bound calls. Address,
 * Size, Signed, RAM and TableName come from its properties, and the other columns come from getVar
 * on its definition row. The table name picks the function-row reader or the bit-row reader. Every
 * value read goes through number, which accepts booleans, nested variants, decimal text and "&H"
 * hexadecimal, and refuses anything else with an orvo::Error. checkVariableFormat runs last, so a
 * returned format has a non-negative address, a nonzero size and, for function-row numbers, a
 * nonzero Div.
 */
#include "values/variable_format.h"

#include "platform/error.h"
#include "platform/late_binding.h"
#include "values/raw_value.h"

#include <cmath>

namespace orvo::values {

using namespace orvo::platform;

namespace {

const QString Source = QStringLiteral("Values");

[[noreturn]] void refuse(const QString& text) {
    throw Error(errnum::InvalidArgument, Source, text);
}

// Definition values arrive as numbers, flags or text ("&H0010", "-1").
double number(const QVariant& value, const QString& what) {
    QVariant v = value;
    // Peels off any number of QVariant layers before the type is looked at.
    while (v.metaType().id() == QMetaType::QVariant)
        v = v.value<QVariant>();
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    bool ok = false;
    double result = 0.0;
    if (v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray) {
        const QString text = v.toString().trimmed();
        if (text.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
            result = double(std::int32_t(text.mid(2).toUInt(&ok, 16)));
        else
            result = text.toDouble(&ok);
    } else if (v.isValid()) {
        result = v.toDouble(&ok);
    }
    // An invalid variant leaves ok false and is refused here, as are infinities and NaN.
    if (!ok || !std::isfinite(result))
        refuse(QStringLiteral("%1 is not a number: \"%2\"").arg(what, v.toString()));
    return result;
}

std::int32_t whole(const QVariant& value, const QString& what) {
    // Rounds in the current rounding mode (by default halves go to even, so 2.5 gives 2) before
    // the int32 range check.
    const double n = std::nearbyint(number(value, what));
    if (n < -2147483648.0 || n > 2147483647.0)
        refuse(QStringLiteral("%1 is out of range: %2").arg(what).arg(n));
    return std::int32_t(n);
}

QString text(const QVariant& value) {
    QVariant v = value;
    while (v.metaType().id() == QMetaType::QVariant)
        v = v.value<QVariant>();
    return v.toString();
}

QVariant column(QObject* variable, const char* name) {
    return invoke(variable, QStringLiteral("getVar"), {QString::fromLatin1(name)});
}

// Min and Max are optional: a row without them, or with "-", has no limits
// of its own.
std::optional<double> optionalColumn(QObject* variable, const char* name) {
    QVariant value;
    try {
        // A getVar that raises is treated as a missing column, so the row simply has no limit of
        // that kind.
        value = column(variable, name);
    } catch (const Error&) {
        return std::nullopt;
    }
    const QString written = text(value).trimmed();
    if (written.isEmpty() || written == QLatin1String("-"))
        return std::nullopt;
    // Any other text must be a number, or the whole read fails.
    return number(value, QString::fromLatin1(name));
}

void readFunctionRow(QObject* variable, VariableFormat& f) {
    f.unit = text(column(variable, "Unit"));
    f.hex = number(column(variable, "Hex"), QStringLiteral("Hex")) != 0.0;
    f.update = std::int16_t(whole(column(variable, "Update"), QStringLiteral("Update")));
    f.add = whole(column(variable, "Add"), QStringLiteral("Add"));
    f.mult = whole(column(variable, "Mult"), QStringLiteral("Mult"));
    f.div = whole(column(variable, "Div"), QStringLiteral("Div"));
    f.min = optionalColumn(variable, "Min");
    f.max = optionalColumn(variable, "Max");
}

void readBitRow(QObject* variable, VariableFormat& f) {
    f.bitMode = true;
    f.mask = whole(column(variable, "Mask"), QStringLiteral("Mask"));
    f.text0 = text(column(variable, "0String"));
    f.text1 = text(column(variable, "1String"));
    f.update = std::int16_t(whole(column(variable, "Update"), QStringLiteral("Update")));
}

} // namespace

VariableFormat readVariableFormat(QObject* variable, const QString& name) {
    if (!variable)
        refuse(QStringLiteral("No variable"));
    const QVariant v = fromObject(variable);
    VariableFormat f;
    f.name = name;
    f.address = whole(getProperty(v, QStringLiteral("Address")), QStringLiteral("Address"));
    // Size passes the int32 range check before it is narrowed to eight bits.
    f.size = std::uint8_t(whole(getProperty(v, QStringLiteral("Size")), QStringLiteral("Size")));
    f.isSigned = number(getProperty(v, QStringLiteral("Signed")), QStringLiteral("Signed")) != 0;
    f.ram = number(getProperty(v, QStringLiteral("RAM")), QStringLiteral("RAM")) != 0;
    const QString table = text(getProperty(v, QStringLiteral("TableName")));
    if (table == QLatin1String("EnabledFunctions"))
        readFunctionRow(variable, f);
    else if (table == QLatin1String("EnabledBits"))
        readBitRow(variable, f);
    else
        refuse(QStringLiteral("%1 is in table \"%2\", which holds no values").arg(name, table));
    // Runs after either row reader, so hand-built formats and read ones pass the same checks.
    checkVariableFormat(f);
    return f;
}

void checkVariableFormat(const VariableFormat& f) {
    if (f.address < 0)
        refuse(QStringLiteral("%1 has a negative address").arg(f.name));
    if (f.size == 0)
        refuse(QStringLiteral("%1 has size 0").arg(f.name));
    // Hex values may have any nonzero size; only numbers are limited to MaxNumberSize bytes.
    if (f.hex)
        return;
    if (f.size > MaxNumberSize)
        refuse(QStringLiteral("%1 has %2 bytes, too many for a number").arg(f.name).arg(f.size));
    // Bit rows never read Div, so they stop before the Div check.
    if (f.bitMode)
        return;
    if (f.div == 0)
        refuse(QStringLiteral("%1: Div is 0 in its definition row").arg(f.name));
}

} // namespace orvo::values

/*
 * Parses NAME=VALUE arguments. parseAssignment splits the text and resolves the name through the
 * session. parseAssignedValue then turns the value text into the variable's bytes, or refuses it
 * and lists the allowed values.
 */
#include "value_assignment.h"

#include "cli_failure.h"

#include <QLocale>
#include <optional>

namespace orvo::cli {

namespace {

std::optional<bool> bitFromText(const QString& text, const values::VariableFormat& f) {
    const QString t = text.trimmed();
    // Trimmed and without regard to case: " ON ", "True" and the variable's own texts all count.
    const auto is = [&](const QString& word) { return t.compare(word, Qt::CaseInsensitive) == 0; };
    if (is(f.text1) || is(QStringLiteral("1")) || is(QStringLiteral("on")) ||
        is(QStringLiteral("true")))
        return true;
    // The "on" words are tried first, so a text that is in both lists reads as on.
    if (is(f.text0) || is(QStringLiteral("0")) || is(QStringLiteral("off")) ||
        is(QStringLiteral("false")))
        return false;
    return std::nullopt;
}

values::ValueInput parseValue(const QString& text, const QByteArray& current,
                              const values::VariableFormat& f) {
    if (f.bitMode) {
        const std::optional<bool> on = bitFromText(text, f);
        if (!on)
            fail(BadInput, QStringLiteral("%1 takes \"%2\" or \"%3\", not \"%4\"")
                               .arg(f.name, f.text1, f.text0, text));
        return values::bitInput(current, *on, f, QLocale::c());
    }
    // Scripts write "22.5"; a desk in another locale may type its own form.
    values::ValueInput input = values::parseInput(text, f, QLocale::c());
    // The desk's locale is only tried when the C form is refused, so a script's "22.5" reads the
    // same on every desk.
    if (!input.accepted && QLocale() != QLocale::c()) {
        const values::ValueInput local = values::parseInput(text, f, QLocale());
        if (local.accepted)
            input = local;
    }
    return input;
}

} // namespace

Assignment parseAssignment(CliSession& session, const QString& argument) {
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    // -1 means there is no "=", and 0 means an empty name as in "=5"; both are refused.
    if (equals <= 0)
        fail(BadInput, QStringLiteral("\"%1\" is not NAME=VALUE").arg(argument));
    // Splits at the first "=", so "Note=a=b" names Note with the value "a=b".
    return {&session.variable(argument.left(equals)), argument.mid(equals + 1)};
}

values::ValueInput parseAssignedValue(const Assignment& assignment, const QByteArray& current) {
    const values::VariableFormat& f = assignment.variable->format;
    values::ValueInput value = parseValue(assignment.input, current, f);
    if (!value.accepted)
        fail(BadInput, QStringLiteral("%1: %2 (allowed: %3)")
                           .arg(assignment.variable->name, value.refusal, values::allowedText(f)));
    return value;
}

} // namespace orvo::cli

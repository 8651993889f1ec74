#pragma once

#include "cli_variable.h"
#include "cli_session.h"
#include "values/value_input.h"

#include <QByteArray>
#include <QString>

namespace orvo::cli {

// NAME=VALUE as write and set take it: the variable named and the text after
// the first "=". A bad-input failure when there is no name or no such one.
struct Assignment {
    const CliVariable* variable = nullptr;
    QString input;
};
Assignment parseAssignment(CliSession& session, const QString& argument);

// The bytes a value typed in shown units gives, the variable's bytes now
// being current (a bit changes only its own bits): a bit takes either of its
// texts or 1/0, on/off, true/false; a number the C locale's form or the
// desk's. A bad-input failure with the value code's refusal and the allowed
// values when it is refused.
values::ValueInput parseAssignedValue(const Assignment& assignment, const QByteArray& current);

} // namespace orvo::cli

#pragma once

#include <QString>

namespace orvo::cli {

// Exit statuses scripts can rely on.
enum Status : int {
    Done = 0,
    MeterFailure = 1, // the meter, the link or a file the meter work needs
    BadInput = 2,     // usage, names, values, files handed in
    VerifyFailed = 3, // written, but the meter holds something else
    // A write went out and neither its answer nor a read-back says what the
    // meter holds: it may hold the new value.
    OutcomeUnknown = 4,
};

// diff answers as diff(1) and cmp(1) do, so that scripts can branch on it.
enum DiffStatus : int {
    Same = 0,
    Different = 1,
    Trouble = 2, // usage, a file or the meter that cannot be read
};

// Ends a command: the one line for standard error and the exit status.
struct CliFailure {
    int status = MeterFailure;
    QString text;
};

[[noreturn]] inline void fail(int status, const QString& text) {
    throw CliFailure{status, text};
}

} // namespace orvo::cli

#pragma once

#include <QStringList>

namespace orvo::defs {

// Each command gets the arguments after its name and returns the exit status:
// 0 done, 1 failed (one line on standard error), 2 wrong arguments.
int runScramble(const QStringList& args);
int runUnscramble(const QStringList& args);
int runDump(const QStringList& args);
int runPlugins(const QStringList& args);

// Prints "orvo-defs: " + message on standard error.
void printError(const QString& message);

} // namespace orvo::defs

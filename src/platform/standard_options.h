#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <optional>

namespace orvo::platform {

// What every program of ours does with its command line before its work:
// --help and --help-all print the help, --version the program's name and
// release, on standard output with status 0, whatever else the line holds;
// a line the parser refuses is said on standard error with status 2. Returns
// the status to end with, or nothing when the program goes on. The parser
// must have its help and version options added; moreHelp follows its help.
std::optional<int> answerStandardOptions(QCommandLineParser& parser, const QStringList& arguments,
                                         const QString& moreHelp = QString());

} // namespace orvo::platform

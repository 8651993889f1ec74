#pragma once

#include "cli_output.h"
#include "cli_session.h"
#include "meter_run.h"
#include "platform/recorded_messages.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace orvo::cli {

// What a command gets: its parsed command line, its positional arguments
// (the command's name taken off), where to print and how to reach the meter.
struct CommandContext {
    const QCommandLineParser& parser;
    QStringList arguments;
    CliOutput& out;
    SessionOptions session;
    platform::RecordedMessages& messages;
    // A bare "--meter" after diff's file: compare with the meter.
    bool againstMeter = false;
    // This call on this meter, for the record and the summary.
    MeterRun* run = nullptr;
};

struct Command {
    QString name;
    QString syntax;      // the positional part of the usage line
    QString description; // one line
    QList<QCommandLineOption> options;
    int (*run)(CommandContext& context) = nullptr;
    // Works on a meter, so that it runs on each of several links (diff only
    // with --meter).
    bool perMeter = false;
};

// Every command, in the order the help lists them.
const std::vector<Command>& commands();

// The commands of each file.
void addMeterCommands(std::vector<Command>& list);
void addWriteCommands(std::vector<Command>& list);
void addWatchCommand(std::vector<Command>& list);
void addSetFileCommands(std::vector<Command>& list);
void addDiffCommand(std::vector<Command>& list);
void addShowCommand(std::vector<Command>& list);
void addSetCommand(std::vector<Command>& list);

} // namespace orvo::cli

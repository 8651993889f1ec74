#pragma once

#include "pontis/emulator_process.h"

#include <QString>
#include <QStringList>

namespace orvo::bench {

// One orvo-cli command against zentor-emu, run as a user runs it: its wall
// time and the requests the emulator served for it.
struct CliRun {
    bool ok = false;
    double ms = 0;
    qint64 requests = 0;
    QString failure; // what it said when it failed
};

// Runs `orvo-cli --link PORT ARGUMENTS` with dataHome as its data folder.
CliRun runCli(test::EmulatorProcess& emulator, const QStringList& arguments,
              const QString& dataHome);

// Set files for an upload of the demo meter's whole EEPROM and of one page
// (32 to 47) of it, written into folder as "whole.set" and "page.set"; false
// when they could not be made.
bool writeUploadFiles(const QString& programFolder, const QString& folder);

} // namespace orvo::bench

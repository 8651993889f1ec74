#pragma once

#include "setfile/upload_runs.h"

#include <QByteArray>
#include <vector>

namespace orvo {

class clsConnectionRouter;

// The EEPROM bytes that hold a meter's serial number, its identity.
inline constexpr qint32 SerialNumberAddress = 8;
inline constexpr qint32 SerialNumberLength = 4;

// The mask of an upload that keeps the meter's identity: when the file marks
// serial-number bytes that differ from the meter's serial (a backup of
// another meter), those bytes are unmarked so the meter keeps its own.
QByteArray maskKeepingIdentity(const QByteArray& data, const QByteArray& mask,
                               const QByteArray& meterSerial);

// Reads every run back from the meter's EEPROM; the runs whose bytes differ
// or could not be read.
std::vector<UploadRun> unverifiedRuns(const std::vector<UploadRun>& runs,
                                      clsConnectionRouter& router);

} // namespace orvo

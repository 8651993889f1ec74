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

// The type identification of an EEPROM (type number, memory map).
inline constexpr qint32 TypeIdentificationAddress = 12;
inline constexpr qint32 TypeIdentificationLength = 4;

// Whether an upload without a type change would pass the upload's type
// check, before anything is written (a dry run): the file's type
// identification equals the meter's (meterTypeId: its EEPROM bytes 12 to 15)
// and every run lies inside the meter's EEPROM.
bool uploadFitsMeter(const QByteArray& data, const std::vector<UploadRun>& runs,
                     const QByteArray& meterTypeId, qint32 eepromSize);

// Reads every run back from the meter's EEPROM; the runs whose bytes differ
// or could not be read.
std::vector<UploadRun> unverifiedRuns(const std::vector<UploadRun>& runs,
                                      clsConnectionRouter& router);

} // namespace orvo

/*
 * Checks made around a set-file upload. They build a mask that spares the meter's serial number,
 * dry-run the type and size check, and read written runs back through the router. Each works on
 * the file's data and mask as given and on runs in address order.
 */
#include "setfile/upload_checks.h"

#include "comm/connection_router.h"

namespace orvo {

namespace {

bool marked(const QByteArray& mask, qint32 at) {
    return at < mask.size() && static_cast<quint8>(mask[at]) == 0xFF;
}

} // namespace

QByteArray maskKeepingIdentity(const QByteArray& data, const QByteArray& mask,
                               const QByteArray& meterSerial) {
    QByteArray kept = mask;
    bool differs = false;
    // A marked serial byte counts as differing when it lies past the data, past the meter's
    // serial, or holds another value. Unmarked bytes never count, so a file that does not mark the
    // serial keeps its mask unchanged.
    for (qint32 i = 0; i < SerialNumberLength; ++i) {
        const qint32 at = SerialNumberAddress + i;
        if (marked(mask, at) &&
            (at >= data.size() || i >= meterSerial.size() || data[at] != meterSerial[i]))
            differs = true;
    }
    if (!differs)
        return kept;
    // All four serial bytes are unmarked together, not just the differing ones, so no partial
    // serial is written. The loop stops at the mask's end.
    for (qint32 at = SerialNumberAddress;
         at < SerialNumberAddress + SerialNumberLength && at < kept.size(); ++at)
        kept[at] = '\0';
    return kept;
}

bool uploadFitsMeter(const QByteArray& data, const std::vector<UploadRun>& runs,
                     const QByteArray& meterTypeId, qint32 eepromSize) {
    const qint32 end = TypeIdentificationAddress + TypeIdentificationLength;
    if (data.size() < end || meterTypeId.size() < TypeIdentificationLength)
        return false;
    if (data.mid(TypeIdentificationAddress, TypeIdentificationLength) !=
        meterTypeId.left(TypeIdentificationLength))
        return false;
    // Runs are in ascending address order, so the last run ends highest. A run of 8 bytes at 0x1F8
    // ends at 0x200 and fits an eepromSize of 0x200.
    return runs.empty() || runs.back().address + runs.back().bytes.size() <= eepromSize;
}

std::vector<UploadRun> unverifiedRuns(const std::vector<UploadRun>& runs,
                                      clsConnectionRouter& router) {
    std::vector<UploadRun> wrong;
    for (const UploadRun& run : runs) {
        const PontisReply reply = router.ReadData(run.address, quint8(run.bytes.size()), false);
        // An error reply, or leading data that is shorter than the run or differs from it, makes
        // the run unverified.
        if (reply.isErrorFlagged() || reply.data().left(run.bytes.size()) != run.bytes)
            wrong.push_back(run);
    }
    return wrong;
}

} // namespace orvo

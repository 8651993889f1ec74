/*
 * Saves chosen EEPROM variables and backup blocks from the router's meter image into set files,
 * and uploads a set file back into the meter. Saving fills a SetFileImage of data and mask, where
 * a mask byte of 0xFF marks a byte as held, and writes it through setFileText and writeSetFile. An
 * upload first makes a plan in uploadPlan: it reads the file's data and mask, checks the meter's
 * type, keeps the meter's own serial number, splits the marked bytes into runs, and refuses a file
 * reaching past the EEPROM. writeRuns then writes those runs on the link thread, settles lost
 * answers by reading pages back, and ends in readBack, which sorts every written byte into held or
 * other in the report both threads share.
 */
#include "setfile/set_file.h"

#include "comm/bulk_link.h"
#include "comm/meter_session.h"
#include "platform/error.h"
#include "platform/late_binding.h"
#include "platform/main_log.h"
#include "platform/message_box.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "setfile/upload_runs.h"

#include <algorithm>
#include <map>

namespace orvo {

namespace {

// Saving copies bytes 12 to 15 into the file, the same bytes checkType compares at upload: 12 to
// 14 through typeNumber, and 15 on its own.
constexpr qint32 TypeIdAddress = 12;
constexpr qint16 TypeIdLength = 4;
// One byte is read before any block, so a meter that cannot be read fails the backup before any
// block is tried.
constexpr qint32 BackupTestAddress = 15;
// The page size: backups read 16-byte blocks, and the upload maps each address to page address /
// 16, so address 0x23 lies in page 2 at offset 3.
constexpr qint16 BlockSize = 16;
constexpr qsizetype MeterIdLength = 16;
// AddVarible refuses a variable with more bytes than this.
constexpr int MaxVariableSize = 255;
// The serial number is EEPROM bytes 8 to 11, which keepIdentity protects and meterSerial reads.
constexpr qsizetype IdentityAddress = 8;
constexpr qsizetype IdentityLength = 4;

// Upper-case hexadecimal with no prefix or padding; for example 300 gives 12C.
QString hex(qint64 value) {
    return QString::number(value, 16).toUpper();
}

// A reply that succeeded and carries the bytes asked for.
bool complete(const PontisReply& reply, qsizetype length) {
    // A shorter reply counts as failed even without an error flag, so callers may index its first
    // length bytes.
    return !reply.isErrorFlagged() && reply.data().size() >= length;
}

// Stores the reason for the caller and returns the empty result; why must not be null.
std::optional<SetFileImage> failed(QString* why, const QString& text) {
    *why = text;
    return std::nullopt;
}

// Every upload refusal carries UploadError and the "Upload SetFile" source, whatever its text.
[[noreturn]] void raiseUpload(const QString& description) {
    throw Error(clsSetFile::UploadError, clsSetFile::uploadSource(), description);
}

const QString& wrongType() {
    static const QString text = QStringLiteral("The SetFile isn't from this type of meter.");
    return text;
}

// Byte 12 x 65536 + byte 13 x 256 + byte 14 of a type identification.
quint32 typeNumber(const QByteArray& bytes) {
    // Bytes are read unsigned, so 0x80 and above don't sign-extend. The array needs at least 15
    // bytes, which checkType ensures for the file and meterIdentification ensures for the meter.
    // For example, 01 02 03 gives 0x010203 = 66051.
    const auto at = [&](int i) { return quint32(static_cast<unsigned char>(bytes[i])); };
    return at(12) << 16 | at(13) << 8 | at(14);
}

// One to eight hexadecimal digits and nothing else.
std::optional<quint32> hexNumber(const QString& text) {
    // Surrounding spaces are allowed; nine or more digits could overflow 32 bits and are refused.
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : digits) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0)
            return std::nullopt;
        // For example, "a1" gives 10 * 16 + 1 = 161, because lower case is matched through
        // toUpper.
        value = value * 16 + quint32(digit);
    }
    return value;
}

// The type the meter must have when the file asks for a type change; none
// when it does not (any error reading the settings means no change).
std::optional<quint32> oldType(const PontisSetFile& file) {
    try {
        bool ok = false;
        // Only a CHANGETYPE that parses as the number 1, such as "1" or "1.0", asks for a change.
        // An OLDTYPE that isn't hexadecimal then gives none, and the file is checked against its
        // own type.
        const double change = file.GetSetting(QStringLiteral("CHANGETYPE")).trimmed().toDouble(&ok);
        if (!ok || change != 1.0)
            return std::nullopt;
        return hexNumber(file.GetSetting(QStringLiteral("OLDTYPE")));
    } catch (const Error&) {
        return std::nullopt;
    }
}

void checkType(const QByteArray& data, const QByteArray& meter, std::optional<quint32> expected) {
    // A file too short to hold a type identification is from no type.
    if (data.size() < MeterIdLength)
        raiseUpload(wrongType());
    // The meter's type number must equal OLDTYPE when a change is asked for, and the file's own
    // type otherwise; byte 15 must match in either case. For example, a file of type 0x010203 with
    // OLDTYPE 0x010200 uploads only into a meter of type 0x010200.
    if (typeNumber(meter) != expected.value_or(typeNumber(data)) || data[15] != meter[15])
        raiseUpload(wrongType());
}

// Another meter's serial number in the file is not written: the meter would
// take that meter's identity, and its own backup would be lost to it. The
// bytes are unmarked and the meter's own number returned; nothing when the
// file's marked bytes there are the meter's.
QByteArray keepIdentity(const QByteArray& data, QByteArray& mask, const QByteArray& meter) {
    // By now the data and the meter hold at least 16 bytes, checked by checkType and
    // meterIdentification, so indexes 8 to 11 are in range. Only bytes the mask marks are
    // compared.
    bool differs = false;
    for (qsizetype i = IdentityAddress; i < IdentityAddress + IdentityLength; ++i)
        differs |= i < mask.size() && mask[i] == '\xFF' && data[i] != meter[i];
    if (!differs)
        return {};
    // Only the mask changes, so the file's data stays as read. Once one byte differs, every marked
    // identity byte is cleared, including those equal to the meter's.
    for (qsizetype i = IdentityAddress; i < std::min(IdentityAddress + IdentityLength, mask.size());
         ++i)
        mask[i] = '\0';
    // The result goes to report.keptIdentity. An empty result means no marked byte differed, so
    // equal identity bytes may still be written.
    return meter.mid(IdentityAddress, IdentityLength);
}

// Adds one byte to a list of address ranges, joining it to the last range
// when it follows on.
void addByte(std::vector<UploadRun>& ranges, qint32 address, char byte) {
    // For example, adding 0x15 after a range at 0x10 of 5 bytes (0x10 to 0x14) extends it to 6
    // bytes, while adding 0x17 starts a new range.
    if (!ranges.empty() && ranges.back().address + ranges.back().bytes.size() == address)
        ranges.back().bytes += byte;
    else
        ranges.push_back({address, QByteArray(1, byte)});
}

} // namespace

clsSetFile::clsSetFile(QObject* parent) : QObject(parent) {}

// Messages are dropped when there is no router or the router has no log.
void clsSetFile::log(const QString& message) const {
    if (m_router && m_router->log())
        m_router->log()->append(message);
}

void clsSetFile::AddVarible(QObject* O) {
    if (!O)
        return;
    const QVariant variable = platform::fromObject(O);
    if (platform::isFlagTrue(platform::getProperty(variable, QStringLiteral("RAM"))))
        return;
    bool addressOk = false, sizeOk = false;
    const qint32 address =
        platform::getProperty(variable, QStringLiteral("Address")).toInt(&addressOk);
    const uint size = platform::getProperty(variable, QStringLiteral("Size")).toUInt(&sizeOk);
    // Size isn't checked against the EEPROM here; saveImage refuses a variable that lies outside
    // it.
    if (!addressOk || !sizeOk || size > uint(MaxVariableSize))
        throw Error(errnum::TypeMismatch, QStringLiteral("clsSetFile"),
                    QStringLiteral("AddVarible needs a memory-map variable"));
    // Duplicates are judged by address alone: a second variable at the same address but with
    // another size is ignored, and the first size is kept.
    const bool listed = std::any_of(m_saved.begin(), m_saved.end(),
                                    [&](const SavedVariable& v) { return v.address == address; });
    if (!listed)
        m_saved.push_back({address, int(size)});
}

// Starts from an image the size of the EEPROM with every data byte 0xFF and nothing marked. It
// copies in the type identification, then reads each saved variable byte by byte and marks every
// byte it reads.
std::optional<SetFileImage> clsSetFile::saveImage(QString* why) const {
    if (!m_router)
        return failed(why, QStringLiteral("no connection router"));
    const qint32 n = m_router->EEPROMSize();
    // A larger EEPROM could not fit in a set file, so nothing is read.
    if (n > SetFileParser::MaxSize)
        return failed(
            why, QStringLiteral("an EEPROM of %1 bytes is larger than a set file holds").arg(n));
    SetFileImage image{QByteArray(n, '\xFF'), QByteArray(n, '\0')};
    const PontisReply id = m_router->getDataFromMeter(TypeIdAddress, TypeIdLength, false);
    if (!complete(id, TypeIdLength))
        return failed(why, QStringLiteral("the type identification could not be read: ") +
                               id.errorString());
    // The type bytes stay unmarked, so the byte count in SaveToFile's log covers only the
    // variables.
    image.data.replace(TypeIdAddress, TypeIdLength, id.data().first(TypeIdLength));
    for (const SavedVariable& v : m_saved) {
        if (v.address < 0 || qint64(v.address) + v.size > n)
            return failed(why, QStringLiteral("the variable at %1 (%2 bytes) lies outside the "
                                              "EEPROM of %3 bytes")
                                   .arg(hex(v.address))
                                   .arg(v.size)
                                   .arg(n));
        // Each byte takes one read, so a 4-byte variable takes four exchanges, and the first byte
        // that fails abandons the whole image.
        for (qint32 a = v.address; a < v.address + v.size; ++a) {
            const PontisReply reply = m_router->getDataFromMeter(a, 1, false);
            if (!complete(reply, 1))
                return failed(why, QStringLiteral("the byte at %1 could not be read: %2")
                                       .arg(hex(a), reply.errorString()));
            image.data[a] = reply.data()[0];
            image.mask[a] = '\xFF';
        }
    }
    return image;
}

QString clsSetFile::meterSerial(const clsConnectionRouter* router) {
    // With no router, or with a short or flagged reply, the text says the serial number is unknown
    // instead of failing.
    const PontisReply reply = router
                                  ? router->getDataFromMeter(IdentityAddress, IdentityLength, false)
                                  : PontisReply::failure(0, QString());
    if (!complete(reply, IdentityLength))
        return QStringLiteral("of unknown serial number");
    return MeterSession::identityText(reply.data().first(IdentityLength));
}

void clsSetFile::SaveToFile(const QString& File) {
    QString why;
    // Read before the image so that every log line below can name the meter, even when the save
    // fails.
    const QString meter = QStringLiteral(" from meter ") + meterSerial(m_router);
    const std::optional<SetFileImage> image = saveImage(&why);
    if (!image) {
        log(QStringLiteral("Setfile \"%1\" not saved%2: %3").arg(File, meter, why));
        platform::showMessage(QStringLiteral("Couldn't save SetFile"));
        return;
    }
    if (!writeSetFile(File, setFileText(*image), &why)) {
        log(QStringLiteral("Setfile \"%1\" not written%2: %3").arg(File, meter, why));
        platform::showMessage(QStringLiteral("Couldn't create SetFile"));
        return;
    }
    log(QStringLiteral("Setfile \"%1\" saved%2: %3 bytes of settings")
            .arg(File, meter)
            .arg(image->mask.count('\xFF')));
    if (m_saved.empty()) {
        // The file is valid but carries only the type: say so, or the user
        // takes it for a copy of the settings.
        platform::showMessage(QStringLiteral(
            "The set file holds no settings: no value on the tabs is marked for saving"));
    }
}

std::optional<SetFileImage> clsSetFile::backupImage(const QString& file,
                                                    const QList<qint32>& addresses, qint32 size,
                                                    QString* why) const {
    if (!m_router)
        return failed(why, QStringLiteral("no connection router"));
    const qint32 n = m_router->EEPROMSize();
    if (n <= 0)
        return failed(why, QStringLiteral("the meter has no EEPROM"));
    if (size <= 0 || size > SetFileParser::MaxSize)
        return failed(why, QStringLiteral("the set-file size %1 is not between 1 and %2")
                               .arg(size)
                               .arg(SetFileParser::MaxSize));
    // This read is a probe only; its byte is not stored.
    const PontisReply test = m_router->getDataFromMeter(BackupTestAddress, 1, false);
    if (!complete(test, 1))
        return failed(why,
                      QStringLiteral("the EEPROM image could not be read: ") + test.errorString());
    // The image has the size passed in, not the EEPROM's, and blocks must lie wholly inside both.
    // For example, with size 1024 and an EEPROM of 512 the limit is 512: a block at 496 fits,
    // while one at 504 is logged and skipped because 504 > 496.
    const qint32 limit = std::min(size, n);
    // Bytes never read stay zero and unmarked, so the file marks exactly the blocks read.
    SetFileImage image{QByteArray(size, '\0'), QByteArray(size, '\0')};
    for (const qint32 a : addresses) {
        // Addresses need not be multiples of 16. A bad address is logged and skipped, while a
        // failed read ends the backup with nothing written.
        if (a < 0 || a > limit - BlockSize) {
            log(QStringLiteral("Backup set file %1: the block at %2 lies outside the %3 bytes "
                               "backed up and is left out")
                    .arg(file, hex(a))
                    .arg(limit));
            continue;
        }
        const PontisReply reply = m_router->getDataFromMeter(a, BlockSize, false);
        if (!complete(reply, BlockSize))
            return failed(why, QStringLiteral("the block at %1 could not be read: %2")
                                   .arg(hex(a), reply.errorString()));
        image.data.replace(a, BlockSize, reply.data().first(BlockSize));
        image.mask.replace(a, BlockSize, QByteArray(BlockSize, '\xFF'));
    }
    return image;
}

void clsSetFile::CreateBackup(const QString& File, const QList<qint32>& Addresses, qint32 Size) {
    QString why;
    const std::optional<SetFileImage> image = backupImage(File, Addresses, Size, &why);
    // Failures reach only the router's log; unlike SaveToFile, nothing is shown to the user.
    if (!image || !writeSetFile(File, setFileText(*image), &why))
        log(QStringLiteral("Backup set file %1 not made: %2").arg(File, why));
}

QByteArray clsSetFile::meterIdentification() const {
    // Reads bytes 0 to 15 and returns the whole reply, so callers may get more than 16 bytes. With
    // no router, the upload is refused.
    const PontisReply reply = m_router ? m_router->getDataFromMeter(0, MeterIdLength, false)
                                       : PontisReply::failure(0, {});
    if (!complete(reply, MeterIdLength))
        raiseUpload(QStringLiteral("Couldn't read Type ID from the meter"));
    return reply.data();
}

// A write whose answer was lost is settled by reading its page back: when
// the meter holds the run, the upload goes on as if the answer had come.
// Otherwise the upload stops there, and what the meter then holds is read
// back: the runs it took, and the failed one too when its answer was lost.
// What was written stays written. Stopped (the program closes), it asks
// nothing more. Runs on the link thread: it touches nothing but the link and
// the report.
void clsSetFile::writeRuns(BulkLink& link, UploadReport& report) {
    const std::vector<UploadRun>& runs = report.runs;
    // The total is counted once before writing, and it is the denominator of every progress call.
    const int pages = pageCount(runs, runs.size());
    int pagesDone = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Checked before each write, so a stop ends the upload between runs: the failure records
        // run i with stoppedText, and no read-back is made.
        if (link.stopped()) {
            report.failure = UploadReport::WriteFailure{
                i, PontisReply::failure(PontisReply::Failed, stoppedText()), true};
            return;
        }
        const PontisReply reply = link.write(runs[i].address, runs[i].bytes, false);
        // A flagged reply still counts as written when no answer came and meterHolds finds the
        // run's bytes in its page.
        if (!reply.isErrorFlagged() || (reply.NoAnswer() && meterHolds(link, runs[i]))) {
            report.bytesWritten += qint32(runs[i].bytes.size());
            // Pages are counted the same way as in pageCount, so pagesDone reaches pages when
            // every run succeeds. For example, runs at 0x10, 0x18 and 0x25 lie in pages 1, 1 and
            // 2, giving progress 1, 1, 2 of 2.
            pagesDone += i == 0 || newPage(runs, i) ? 1 : 0;
            link.progress(pagesDone, pages);
            continue;
        }
        report.failure = UploadReport::WriteFailure{i, reply};
        // For example, if run 3 fails with no answer, runs 0 to 3 are read back because the write
        // may have landed; if run 3 fails with an error answer, only runs 0 to 2 are.
        const std::size_t reached = i + (reply.NoAnswer() ? 1 : 0);
        readBack(link, {runs.begin(), runs.begin() + std::ptrdiff_t(reached)}, report);
        return;
    }
    // After a full write every run is read back; with no runs nothing is read, and readBackDone
    // keeps its prior value.
    if (!runs.empty())
        readBack(link, runs, report);
}

// Run i (past the first) starts a page the run before it did not reach.
bool clsSetFile::newPage(const std::vector<UploadRun>& runs, std::size_t i) {
    // Only start addresses count. A run at 0x0E of 4 bytes ending in page 1 counts for page 0, and
    // a following run at 0x12 then counts page 1 as new.
    return runs[i].address / BlockSize != runs[i - 1].address / BlockSize;
}

// The pages the first count runs reach.
int clsSetFile::pageCount(const std::vector<UploadRun>& runs, std::size_t count) {
    int pages = 0;
    for (std::size_t i = 0; i < count; ++i)
        pages += i == 0 || newPage(runs, i) ? 1 : 0;
    return pages;
}

QString clsSetFile::stoppedText() {
    return QStringLiteral("Upload stopped as the program closed");
}

bool clsSetFile::meterHolds(BulkLink& link, const UploadRun& run) {
    // The page's bytes arrive through the callback. The run matches when its bytes sit at offset
    // address % 16, so a run at 0x23 is compared against page 2 from offset 3.
    QByteArray page;
    const PontisReply reply = link.readPages(
        {run.address / BlockSize}, false, [&](qint32, const QByteArray& bytes) { page = bytes; });
    return !reply.isErrorFlagged() &&
           page.mid(run.address % BlockSize, run.bytes.size()) == run.bytes;
}

void clsSetFile::readBack(BulkLink& link, const std::vector<UploadRun>& runs,
                          UploadReport& report) {
    // A page is skipped only when it equals the last one added, so runs in address order read each
    // page once.
    QList<qint32> pages;
    for (const UploadRun& run : runs)
        if (pages.isEmpty() || pages.back() != run.address / BlockSize)
            pages.append(run.address / BlockSize);
    std::map<qint32, QByteArray> read;
    // The readPages result stays in the report, and readBackDone records that the read was tried
    // even when it failed; after a failure, held and other stay empty.
    report.readBack = link.readPages(
        pages, false, [&](qint32 page, const QByteArray& bytes) { read[page] = bytes; });
    report.readBackDone = true;
    if (report.readBack.isErrorFlagged())
        return;
    for (const UploadRun& run : runs) {
        // A page missing from the map becomes empty through operator[], so all of its bytes count
        // as differing.
        const QByteArray held =
            read[run.address / BlockSize].mid(run.address % BlockSize, run.bytes.size());
        for (qsizetype k = 0; k < run.bytes.size(); ++k) {
            const qint32 address = run.address + qint32(k);
            const quint8 written = quint8(run.bytes[k]);
            // A byte the read did not return takes the complement of the written byte, so it can
            // never match and lands in other.
            const quint8 now = k < held.size() ? quint8(held[k]) : quint8(~written);
            if (now == written) {
                addByte(report.held, address, char(now));
                continue;
            }
            addByte(report.other, address, char(now));
            // differences counts every differing byte; only the first is kept in detail.
            if (report.differences++ == 0)
                report.firstDifference = UploadReport::Difference{address, written, now};
        }
    }
}

// The file is read before the meter is touched; with no data section, an empty report with hadData
// false comes back and the meter is never read. The type is checked before keepIdentity indexes
// the data, and the mask is edited before the runs are made from it.
UploadReport clsSetFile::uploadPlan(const QString& File) const {
    PontisSetFile file;
    file.ReadSetFile(File);
    const std::optional<QByteArray> data = file.section(SetFileParser::DataSection);
    QByteArray mask = file.section(SetFileParser::MaskSection).value_or(QByteArray());
    const std::optional<quint32> expected = oldType(file);
    UploadReport report;
    if (!data)
        return report;
    report.hadData = true;
    const QByteArray meter = meterIdentification();
    checkType(*data, meter, expected);
    report.keptIdentity = keepIdentity(*data, mask, meter);
    report.runs = uploadRuns(*data, mask);
    // A file for a larger EEPROM is refused before anything is written.
    const std::vector<UploadRun>& runs = report.runs;
    // For example, a last run at 0x3FC of 8 bytes ends at 1028, which is beyond a 1024-byte
    // EEPROM, so the upload is refused.
    if (!runs.empty() && runs.back().address + runs.back().bytes.size() > m_router->EEPROMSize())
        raiseUpload(QStringLiteral("The SetFile marks bytes beyond the meter's EEPROM."));
    return report;
}

UploadReport clsSetFile::upload(const QString& File) {
    UploadReport report = uploadPlan(File);
    const PontisReply refused =
        m_router->runBulk([&report](BulkLink& link) { writeRuns(link, report); });
    if (refused.isErrorFlagged() && !report.runs.empty())
        report.failure = UploadReport::WriteFailure{0, refused};
    return report;
}

std::shared_ptr<const UploadReport> clsSetFile::startUpload(const QString& File) {
    // The lambda holds its own reference, so the report lives until the link thread is done. The
    // caller gets a const view that fills in while the writes run.
    auto report = std::make_shared<UploadReport>(uploadPlan(File));
    if (!m_router->startBulk([report](BulkLink& link) { writeRuns(link, *report); }))
        raiseUpload(QStringLiteral("The meter is busy: try again"));
    return report;
}

bool clsSetFile::OpenFile(const QString& File) {
    const UploadReport report = upload(File);
    // Any recorded failure, a stop included, becomes an UploadError carrying the report's text.
    if (report.failure)
        raiseUpload(report.failureText());
    return report.hadData;
}

} // namespace orvo

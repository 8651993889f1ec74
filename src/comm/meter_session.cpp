/*
 * Identifies and describes one meter. readIdentification reads RAM 44 through the router; describe
 * loads the Type and MemMap definition files the id names into the meter; sizeImage then sizes the
 * router's image from them. loadDescription stores the name of each file it reads before that load
 * can fail, so describe and sizeImage can turn any Error into a DescriptionFailure naming that
 * file. The backup helpers turn the rows of the SaveToBackupSetFile table into pages registered as
 * reads, and the static helpers build backup paths and failure text.
 */
#include "comm/meter_session.h"

#include "comm/connection_router.h"
#include "meter_description/address_space.h"
#include "meter_description/definition_file.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_value.h"
#include "meter_description/defintion_file_loader.h"
#include "meter_description/memory_location.h"
#include "meter_description/meter.h"
#include "platform/paths.h"

#include <QFileInfo>
#include <algorithm>

namespace orvo {

namespace {

const QString Source = QStringLiteral("MeterSession");
const QString BackupTable = QStringLiteral("SaveToBackupSetFile");
constexpr qint32 IdentificationAddress = 44;
constexpr qint32 IdentificationImage = 128;
constexpr qint32 SetFileTypeIdAddress = 12;
constexpr qint32 PageSize = 16;
constexpr qint32 BlockSize = 16;

// One definition file, or the standard file of its kind when it is missing;
// read names the file actually read. A file that cannot be read, or is
// damaged, raises naming it.
std::shared_ptr<clsDefinitionFile> loadDefinition(const QString& fileName, const QString& stdName,
                                                  QString* read) {
    clsDefintionFileLoader loader;
    loader.setFileName(fileName);
    loader.setStdFileName(stdName);
    loader.setQuiet(true);
    *read = fileName;
    loader.LoadFile();
    *read = loader.FileName();
    loader.raiseFailure();
    return loader.definitionFile();
}

} // namespace

MeterSession::MeterSession(QString programFolder, clsConnectionRouter* router)
    : m_programFolder(std::move(programFolder)), m_router(router) {}

MeterSession::~MeterSession() = default;

QString MeterSession::definitionPath(const QString& name) const {
    return platform::resolvePath(m_programFolder, QStringLiteral("\\Definitions\\") + name);
}

QString MeterSession::meterFile(const QString& meterName) const {
    return definitionPath(QStringLiteral("Meter") + meterName + QStringLiteral(".def"));
}

QString MeterSession::meterStdFile() const {
    return definitionPath(QStringLiteral("MeterStd.def"));
}

void MeterSession::loadMeterFile(clsMeter& meter, const QString& meterName) {
    QString read;
    try {
        meter.setDefinitionFile(loadDefinition(meterFile(meterName), meterStdFile(), &read));
    } catch (const Error& e) {
        // read holds whichever file was being read when the Error came, so the failure names it
        // rather than the file asked for.
        throw DescriptionFailure(read, e.description());
    }
    // Reached only when loading succeeded, so a failed load leaves the session's meter as it was.
    setMeter(&meter);
}

DescriptionFailure MeterSession::meterFileFailure(const QString& meterName,
                                                  const QString& reason) const {
    // The loader reads the standard file when the meter's own is missing.
    const QFileInfo own(meterFile(meterName));
    // An own file that is absent or empty counts as missing, so the standard file is named
    // instead.
    return DescriptionFailure(own.exists() && own.size() > 0 ? own.filePath() : meterStdFile(),
                              reason);
}

void MeterSession::setMeter(clsMeter* meter) {
    m_meter = meter;
}

clsMeter* MeterSession::meter() const {
    return m_meter;
}

MeterSession::Identification MeterSession::readIdentification() {
    Identification result;
    if (!m_router) {
        result.reply = PontisReply::failure(0, QStringLiteral("No link to the meter"));
        return result;
    }
    // Sized to 128 bytes of RAM and no EEPROM before the read, so bytes 44 to 47 lie within the
    // image whatever sizes were set before.
    m_router->setMemSize(IdentificationImage, 0);
    result.reply = m_router->ReadData(IdentificationAddress, 4, true);
    if (result.reply.isErrorFlagged())
        return result;
    const std::optional<MeterTypeId> id = MeterTypeId::fromBytes(result.reply.data());
    if (!id) {
        result.reply = PontisReply::failure(0, QStringLiteral("Short identification"));
        return result;
    }
    // The id is kept for NotReady as well, so the caller sees what the meter reported.
    result.id = *id;
    result.state =
        id->memMapNumber == 0 ? Identification::State::NotReady : Identification::State::Identified;
    return result;
}

std::optional<MeterTypeId> MeterSession::setFileTypeId(const QByteArray& eeprom) {
    return MeterTypeId::fromBytes(eeprom.mid(SetFileTypeIdAddress, 4));
}

std::shared_ptr<clsDefinitionFile> MeterSession::load(const QString& kind, const QString& number,
                                                      QString* read) const {
    // For kind "Type" and number 7 this asks for Definitions\Type7.def, with
    // Definitions\TypeStd.def read in its place when it is missing.
    return loadDefinition(definitionPath(kind + number + QStringLiteral(".def")),
                          definitionPath(kind + QStringLiteral("Std.def")), read);
}

void MeterSession::describe(const MeterTypeId& id) {
    m_typeId = id;
    // Stored and dropped before anything can fail, so a failed describe leaves no MemMap file from
    // an earlier meter behind.
    m_memMapFile.reset();
    if (!m_meter)
        return;
    try {
        loadDescription(id);
    } catch (const DescriptionFailure&) {
        throw;
    } catch (const Error& e) {
        // Any other Error is blamed on the MemMap file once its name has been set, else on the
        // Type file; a DescriptionFailure already names its file and is rethrown unchanged.
        throw DescriptionFailure(m_memMapFileName.isEmpty() ? m_typeFile : m_memMapFileName,
                                 e.description());
    }
}

// m_typeFile and m_memMapFileName name the file being read while it is read,
// so that a failure names it.
void MeterSession::loadDescription(const MeterTypeId& id) {
    // Cleared first so that a failure while the Type file loads is not blamed on a MemMap file
    // named by an earlier describe.
    m_memMapFileName.clear();
    m_meter->setMeterType(
        load(QStringLiteral("Type"), QString::number(id.typeNumber), &m_typeFile));
    auto memMap =
        load(QStringLiteral("MemMap"), QString::number(id.memMapNumber), &m_memMapFileName);
    // Runs before the meter or m_memMapFile takes the file, so if it throws neither of them holds
    // it.
    requireMemMapAddresses(*memMap);
    m_meter->setMemMap(memMap);
    m_memMapFile = std::move(memMap);
}

void MeterSession::sizeImage() {
    if (!m_meter || !m_router)
        return;
    QString describing = m_typeFile; // the sizes come from the Type file
    try {
        const qint32 ram = m_meter->RAMSize();
        qint32 eeprom = m_meter->EEPROMSize();
        try {
            const qint32 override =
                m_memMapFile
                    ? valueToLong(m_memMapFile->getValue(QStringLiteral("OverrideEEPROMSize")))
                    : 0;
            // Only a larger override wins, and it moves the blame to the MemMap file: with Type
            // EEPROM 2048 and override 4096 the size is 4096 and a failure names the MemMap file,
            // while an override of 0, or no MemMap file, keeps 2048.
            if (override > eeprom) {
                eeprom = override;
                describing = m_memMapFileName;
            }
        } catch (const Error&) {
            // Not a number: the meter's own size stands.
        }
        // Addresses reach the meter as two bytes: a larger image is no meter's.
        if (ram > MeterAddressSpace || eeprom > MeterAddressSpace)
            throw Error(errnum::InvalidArgument, Source,
                        QStringLiteral("a memory of %1 bytes is beyond the %2 bytes an address "
                                       "reaches")
                            .arg(std::max(ram, eeprom))
                            .arg(MeterAddressSpace));
        // Reached only when both sizes fit an address, so the router is never given an image
        // larger than MeterAddressSpace.
        m_router->setMemSize(ram, eeprom);
    } catch (const Error& e) {
        throw DescriptionFailure(describing, e.description());
    }
}

bool MeterSession::keepsBackup() const {
    return m_meter && m_meter->table(BackupTable);
}

QList<qint32> MeterSession::backupBlocks() const {
    const auto table = m_meter ? m_meter->table(BackupTable) : nullptr;
    return table ? table->rowAddresses() : QList<qint32>();
}

// Every page a block touches: a block that does not start on a page reaches
// into the next one, and a page never read would put zeros in the backup.
// No page lies beyond what an address reaches.
QList<qint32> MeterSession::backupPages() const {
    constexpr qint64 LastPage = (MeterAddressSpace - 1) / PageSize;
    QList<qint32> pages;
    for (const qint32 block : backupBlocks()) {
        // A negative block address would give a negative page, so it is skipped.
        if (block < 0)
            continue;
        // A block at 40 covers bytes 40 to 55, that is pages 2 and 3; LastPage keeps a block near
        // the top of the address space from yielding a page past it.
        const qint64 last = std::min(LastPage, (qint64(block) + BlockSize - 1) / PageSize);
        // contains keeps each page once, in the order first met, when blocks share a page.
        for (qint64 page = block / PageSize; page <= last; ++page)
            if (!pages.contains(qint32(page)))
                pages << qint32(page);
    }
    return pages;
}

qint32 MeterSession::setFileSize() const {
    if (!m_meter)
        return 0;
    try {
        return valueToLong(m_meter->GetConstant(QStringLiteral("SetFileSize")));
    } catch (const Error&) {
        return 0;
    }
}

bool MeterSession::registerBackupPages() {
    if (!keepsBackup())
        return false;
    // With no router there is nothing to register, yet the meter still keeps a backup, so the
    // answer is true.
    if (!m_router)
        return true;
    for (const qint32 page : backupPages())
        m_router->RegisterRead(page, false, nullptr, 0);
    return true;
}

QString MeterSession::identityText(const QByteArray& identity) {
    // Each byte becomes two upper-case hex digits: bytes 0x0a and 0x1b give "0A1B".
    return QString::fromLatin1(identity.toHex().toUpper());
}

DescriptionFailure MeterSession::functionRowFailure(const QString& reason) const {
    return DescriptionFailure(m_typeFile, reason);
}

QString MeterSession::backupFolder(const QString& dataFolder) {
    return dataFolder + QStringLiteral("/ORVO/OldSetFiles/");
}

QString MeterSession::backupPath(const QString& backupFolder, const QByteArray& identity) {
    return backupFolder + identityText(identity) + QStringLiteral(".set");
}

bool MeterSession::isPrototype(const QByteArray& identity) {
    // Checked for emptiness first, as indexing an empty array is out of range; the byte is
    // compared unsigned.
    return !identity.isEmpty() && static_cast<quint8>(identity[0]) == 1;
}

// The first rule that holds: an interface lost outranks a silent meter.
QString MeterSession::failureText(const PontisReply& reply) {
    if (reply.InterfaceLost())
        return QStringLiteral("Lost connection to ORVO interface");
    if (reply.MeterSilent())
        return QStringLiteral("Lost connection to meter");
    // Tested after MeterSilent, so a reply flagged both as down and silent reads as a lost meter
    // rather than a lost interface.
    if (reply.LinkDown())
        return QStringLiteral("Lost connection to ORVO interface");
    return QStringLiteral("Error: ") + reply.errorString();
}

} // namespace orvo

/*
 * Models one meter from three definition files: its own meter file, plus a type file and memory
 * map held by a clsMeterType. Members called by name take files as QObjects and return raw
 * pointers, while the C++ forms share ownership. meterFile() and meterType() raise ObjectNotSet
 * until set, so MeterType must precede MemMap. Names listed in the meter file's "Disable" table
 * hide their memory-map variables.
 */
#include "meter_description/meter.h"

#include "meter_description/address_space.h"
#include "meter_description/definition_file.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_value.h"
#include "meter_description/definition_var.h"
#include "meter_description/description_error.h"
#include "meter_description/mem_map_var.h"
#include "meter_description/meter_type.h"
#include "meter_description/shared_object.h"

namespace orvo {

namespace {
constexpr const char* Source = "clsMeter";
}

clsMeter::clsMeter(QObject* parent) : QObject(parent) {}

clsMeter::~clsMeter() = default;

QObject* clsMeter::CheckCompatibility(const QString& Name) {
    // A name in the "Disable" table yields null before the type is asked; the check needs the
    // meter file and raises without one.
    return isDisabled(Name) ? nullptr : meterType().sharedMemMapVar(Name).get();
}

QVariant clsMeter::GetConstant(const QString& Name) const {
    return meterType().getValue(Name);
}

// Every address reaches the meter as two bytes, so no memory is larger than
// they reach; a meter without RAM could not even be identified.
qint32 clsMeter::EEPROMSize() const {
    return memorySize("EEPROMSize", 0);
}

qint32 clsMeter::RAMSize() const {
    return memorySize("RAMSize", 1);
}

void clsMeter::MeterType(QObject* DF) {
    setMeterType(sharedFrom<clsDefinitionFile>(DF, Source));
}

void clsMeter::MemMap(QObject* DF) {
    setMemMap(sharedFrom<clsDefinitionFile>(DF, Source));
}

void clsMeter::setDefinitionFile(QObject* DF) {
    setDefinitionFile(sharedFrom<clsDefinitionFile>(DF, Source));
}

QObject* clsMeter::getTable(const QString& Name) const {
    return table(Name).get();
}

QVariant clsMeter::getVarInTable(const QString& TableName, const QString& TableVarIdentifyer,
                                 const QString& Column) const {
    // Looks only in the type file, unlike getTable, which tries the meter file first.
    const auto t = meterType().table(TableName);
    if (!t)
        description::raiseMissing(Source, QStringLiteral("No table \"%1\"").arg(TableName));
    const auto row = t->row(TableVarIdentifyer);
    if (!row)
        description::raiseMissing(
            Source,
            QStringLiteral("No row \"%1\" in table \"%2\"").arg(TableVarIdentifyer, TableName));
    const auto field = row->varFromName(Column);
    if (!field)
        description::raiseMissing(
            Source, QStringLiteral("No column \"%1\" in table \"%2\"").arg(Column, TableName));
    return field->data();
}

std::unique_ptr<clsMemMapVar> clsMeter::checkCompatibility(const QString& name) const {
    return isDisabled(name) ? nullptr : meterType().memMapVar(name);
}

bool clsMeter::isDisabled(const QString& name) const {
    const auto disabled = meterFile().table(u"Disable");
    if (!disabled)
        description::raiseMissing(Source, QStringLiteral("The meter has no table \"Disable\""));
    // A missing "Disable" table is an error, not an empty list.
    return disabled->row(name) != nullptr;
}

void clsMeter::setDefinitionFile(std::shared_ptr<clsDefinitionFile> meterFile) {
    requireObject(meterFile, Source);
    // PowerMode is converted before anything is stored, so if the conversion raises, the previous
    // file and mode stay in place.
    const short powerMode = valueToInteger(meterFile->getValue(QStringLiteral("PowerMode")));
    m_meterFile = std::move(meterFile);
    m_powerMode = powerMode;
}

void clsMeter::setMeterType(std::shared_ptr<clsDefinitionFile> typeFile) {
    // The new type replaces the old one only after accepting the file; any memory map set before
    // is dropped, so MemMap must be set again.
    auto type = std::make_unique<clsMeterType>();
    type->setDefinitionFile(std::move(typeFile));
    m_meterType = std::move(type);
}

void clsMeter::setMemMap(std::shared_ptr<clsDefinitionFile> memMapFile) {
    // The memory map belongs to the type, so MeterType must come first.
    if (!m_meterType)
        description::raiseMissing(Source, QStringLiteral("The meter type is not set"));
    m_meterType->setMemMap(std::move(memMapFile));
}

std::shared_ptr<clsDefinitionTable> clsMeter::table(const QString& name) const {
    // A meter-file table shadows a type table of the same name.
    if (auto t = meterFile().table(name))
        return t;
    return meterType().table(name);
}

const clsDefinitionFile& clsMeter::meterFile() const {
    if (!m_meterFile)
        description::raiseMissing(Source, QStringLiteral("The meter file is not set"));
    return *m_meterFile;
}

const clsMeterType& clsMeter::meterType() const {
    if (!m_meterType)
        description::raiseMissing(Source, QStringLiteral("The meter type is not set"));
    return *m_meterType;
}

qint32 clsMeter::memorySize(const char* name, qint32 least) const {
    const QVariant value = meterType().getValue(QString::fromLatin1(name));
    try {
        const qint32 size = valueToLong(value);
        // Accepts least up to MeterAddressSpace inclusive, e.g. RAMSize 0 is refused while
        // EEPROMSize 0 passes.
        if (size >= least && size <= MeterAddressSpace)
            return size;
    } catch (const Error&) {
        // Not a number: refused below with the file named.
    }
    const QString shown =
        value.typeId() == QMetaType::Bool ? QStringLiteral("(missing)") : value.toString().left(40);
    description::raise(errnum::InvalidArgument, Source,
                       QStringLiteral("%1: $%2 = %3 is not a memory size (%4 to %5 bytes)")
                           .arg(meterType().origin(), QLatin1String(name), shown)
                           .arg(least)
                           .arg(MeterAddressSpace));
}

} // namespace orvo

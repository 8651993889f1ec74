/*
 * Opens one meter for a command and reads from it. connect() loads the meter's description chosen
 * from the meter list and replaces the link's transport when a device is named. It then wakes the
 * meter, polls its identification until a memory map is reported, loads the type and memory-map
 * descriptions, and sizes the router's image. Reads go through the router and either hand back an
 * error text or end the command with a meter failure. The variable list is built on first use and
 * kept until new definitions load. The destructor returns a woken meter to power mode 0 and always
 * disconnects.
 */
#include "meter_session.h"

#include "cli_failure.h"
#include "cli_output.h"
#include "meter_description/definition_file.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_value.h"
#include "meter_description/definition_var.h"
#include "meter_description/defintion_file_loader.h"
#include "meter_description/window_api.h"
#include "name_match.h"
#include "platform/bounded_file.h"
#include "platform/error.h"
#include "platform/file_limits.h"
#include "platform/paths.h"
#include "pontis/link/pontis_config.h"
#include "pontis/transport_factory.h"
#include "values/raw_value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace orvo::cli {

namespace {

constexpr qint32 IdentificationAddress = 44;
constexpr qint32 SerialAddress = 8;
// A meter that has just woken reports memory map 0 until it is ready.
constexpr int IdentificationTries = 20;
// With 20 tries and a 100 ms pause after each empty answer, the wait for a memory map lasts about
// two seconds plus the read time.
constexpr int IdentificationPauseMs = 100;

// A file that cannot be read or is damaged ends the command, in the window's
// words.
std::shared_ptr<clsDefinitionFile> loadDefinition(const QString& fileName, const QString& stdName) {
    // setQuiet keeps the loader from reporting on its own. Any Error that raiseFailure raises
    // becomes a meter failure, with the loader's description appended.
    clsDefintionFileLoader loader;
    loader.setFileName(fileName);
    loader.setStdFileName(stdName);
    loader.setQuiet(true);
    loader.LoadFile();
    try {
        loader.raiseFailure();
    } catch (const Error& e) {
        fail(MeterFailure,
             QStringLiteral("Couldn't load the meter description: ") + e.description());
    }
    return loader.definitionFile();
}

QString firstField(const clsDefinitionTableRow& row) {
    // A row with no fields, or with no first variable, gives an empty text. variables() then skips
    // it, since the name equals the bare prefix.
    const auto field = row.varCount() > 0 ? row.var(0) : nullptr;
    return field ? valueToText(field->data()).trimmed() : QString();
}

QStringList meterNames(const QString& listPath) {
    const platform::BoundedFile file =
        platform::readBoundedFile(listPath, platform::filelimit::MeterList);
    if (!file.ok())
        fail(MeterFailure,
             QStringLiteral("Couldn't read the meter list %1: %2").arg(listPath, file.reason));
    QStringList names;
    // A trailing carriage return is cut, so Windows line ends don't enter the names. Blank lines
    // are dropped, but other spacing inside a name is kept.
    for (QByteArray line : file.bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            names << QString::fromLatin1(line);
    }
    return names;
}

} // namespace

MeterSession::MeterSession(SessionOptions options)
    : m_options(std::move(options)), m_router(std::make_unique<clsConnectionRouter>()) {}

// m_awake is set only after wake() got a reply without an error, so a meter that never woke is not
// switched back. Disconnect happens in every case.
MeterSession::~MeterSession() {
    if (m_awake)
        m_router->ChangePowerMode(0);
    m_router->Disconnect();
}

QString MeterSession::programPath(const QString& relative) const {
    return platform::resolvePath(platform::programFolder(), relative);
}

// Losing the interface or the link is told apart from a silent meter, so the text says which side
// went away. Anything else shows the reply's own error string.
QString MeterSession::failureText(const PontisReply& reply) {
    if (reply.InterfaceLost() || reply.LinkDown())
        return QStringLiteral("Lost connection to ORVO interface");
    if (reply.MeterSilent())
        return QStringLiteral("Lost connection to meter");
    return QStringLiteral("Error: ") + reply.errorString();
}

// The window remembers the last meter only while it runs, so a new program
// starts from the first line of the list, as the window's dialog does.
QString MeterSession::chooseMeterName() const {
    const QStringList names = meterNames(programPath(QStringLiteral("\\config\\Meters.lst")));
    if (names.isEmpty())
        fail(MeterFailure, QStringLiteral("The meter list names no meter"));
    // With no --meter the first listed meter is used. A named one matches in any case or by a
    // unique start. An unmatched name is bad input, reported through unmatchedText with the list.
    if (m_options.meterName.isEmpty())
        return names.first();
    const NameMatch match = matchName(m_options.meterName, names);
    if (match.found.isEmpty())
        fail(BadInput, unmatchedText(QStringLiteral("meter"), m_options.meterName, match, names));
    return match.found;
}

void MeterSession::loadMeterFile() {
    // The file is loaded once per session. Both connect() and loadDefinitions() call this, and the
    // later call returns at once.
    if (m_meter)
        return;
    m_meterName = chooseMeterName();
    auto meter = std::make_unique<clsMeter>();
    meter->setDefinitionFile(loadDefinition(
        programPath(QStringLiteral("\\Definitions\\Meter") + m_meterName + QStringLiteral(".def")),
        programPath(QStringLiteral("\\Definitions\\MeterStd.def"))));
    meter->setConnectionRouter(m_router.get());
    m_meter = std::move(meter);
}

void MeterSession::openLink() {
    // With no link named, the transport set up from pontis.ini stays. A named link replaces only
    // the config's transport, set to serial, and its device; the rest is as loaded.
    if (m_options.link.isEmpty())
        return;
    PontisConfig config = PontisConfig::load(platform::programFolder());
    config.transport = QStringLiteral("serial");
    config.device = m_options.link;
    QString why;
    auto transport = makeTransport(config, m_router->link()->settings(), &why);
    if (!transport)
        fail(MeterFailure, QStringLiteral("Couldn't connect to ORVO interface: ") + why);
    m_router->link()->setTransport(std::move(transport));
}

void MeterSession::wake() {
    const PontisReply reply = m_router->ChangePowerMode(m_meter->PowerMode());
    // Without a pontis.ini the simulated meter answers: a bench that meant
    // its real meter must not take the simulated one's values for it.
    const QString note = m_router->link()->takeOpenNote();
    if (!note.isEmpty() && m_router->link()->openedWithoutSettingsFile())
        CliOutput::error(note);
    if (reply.isErrorFlagged())
        fail(MeterFailure,
             QStringLiteral("Couldn't connect to ORVO interface: ") + reply.errorString());
    // Set only after a reply without an error flag. The destructor relies on it to decide whether
    // to change the power mode back.
    m_awake = true;
}

void MeterSession::readIdentification() {
    // A provisional size is set before the definitions that hold the real RAM and EEPROM sizes
    // exist. sizeImage replaces it once identification has loaded them.
    m_router->setMemSize(128, 0);
    for (int attempt = 0; attempt < IdentificationTries; ++attempt) {
        const PontisReply reply = m_router->ReadData(IdentificationAddress, 4, true);
        if (reply.isErrorFlagged())
            fail(MeterFailure, failureText(reply));
        const QByteArray id = reply.data();
        if (id.size() < 4)
            fail(MeterFailure, QStringLiteral("Error: Short identification"));
        if (id[3] != 0) {
            // The first three bytes give the type number and the fourth the memory-map number. The
            // cast to quint8 keeps a fourth byte above 127 from turning negative.
            loadDefinitions(BytesToLong(id.left(3)), static_cast<quint8>(id[3]));
            return;
        }
        QThread::msleep(IdentificationPauseMs);
    }
    // Reached only when every try reported memory map 0.
    fail(MeterFailure, QStringLiteral("The meter reports no memory map"));
}

// The order is needed. wake() asks the loaded meter for its power mode, the link must be set
// before that first exchange, and sizeImage reads the definitions that readIdentification loads.
void MeterSession::connect() {
    loadMeterFile();
    openLink();
    wake();
    readIdentification();
    sizeImage();
}

// Files are named by the identified numbers: type 12 with map 3 loads Type12.def and MemMap3.def,
// each backed by its standard file. Clearing m_listed makes variables() rebuild from the new
// tables.
void MeterSession::loadDefinitions(qint32 typeNumber, int memMapNumber) {
    loadMeterFile();
    const QString defs = QStringLiteral("\\Definitions\\");
    m_meter->setMeterType(
        loadDefinition(programPath(defs + QStringLiteral("Type%1.def").arg(typeNumber)),
                       programPath(defs + QStringLiteral("TypeStd.def"))));
    m_memMapFile =
        loadDefinition(programPath(defs + QStringLiteral("MemMap%1.def").arg(memMapNumber)),
                       programPath(defs + QStringLiteral("MemMapStd.def")));
    m_meter->setMemMap(m_memMapFile);
    m_typeNumber = typeNumber;
    m_memMapNumber = memMapNumber;
    m_listed = false;
}

void MeterSession::sizeImage() {
    // OverrideEEPROMSize can raise the meter's EEPROM size but never lower it. With 2048 from the
    // meter, 4096 in the map gives 4096, while 1024 keeps 2048.
    qint32 eeprom = m_meter->EEPROMSize();
    if (m_memMapFile) {
        try {
            const qint32 override =
                valueToLong(m_memMapFile->getValue(QStringLiteral("OverrideEEPROMSize")));
            if (override > eeprom)
                eeprom = override;
        } catch (const Error&) {
            // Not a number: the meter's own size stands.
        }
    }
    m_router->setMemSize(m_meter->RAMSize(), eeprom);
}

const std::vector<CliVariable>& MeterSession::variables() {
    if (m_listed)
        return m_variables;
    m_variables.clear();
    const struct {
        const char* table;
        QString prefix;
    } tables[] = {{"EnabledFunctions", QString()},
                  {"EnabledBits", QStringLiteral("EnabledBits::")}};
    for (const auto& t : tables) {
        // Two tables feed the list: functions under their own names, and bits under an
        // EnabledBits:: prefix. A table that is missing adds nothing.
        const auto table = m_meter->table(QString::fromLatin1(t.table));
        for (qsizetype i = 0; table && i < table->rowCount(); ++i) {
            const auto row = table->rowAt(i);
            const QString name = row ? t.prefix + firstField(*row) : QString();
            if (name == t.prefix)
                continue;
            // A name for which checkCompatibility returns nothing is left out. The returned
            // variable's ownership moves into a shared_ptr held by the CliVariable.
            std::shared_ptr<clsMemMapVar> var(m_meter->checkCompatibility(name).release());
            if (!var)
                continue;
            // A bit shares its word's memory-map name with the other bits.
            const QString alias = t.prefix.isEmpty() ? var->Name() : name.mid(t.prefix.size());
            m_variables.push_back({name, alias == name ? QStringList() : QStringList{alias}, var,
                                   values::readVariableFormat(var.get(), name)});
        }
    }
    m_listed = true;
    return m_variables;
}

const CliVariable& MeterSession::variable(const QString& name) {
    QList<Nameable> things;
    QStringList names;
    for (const CliVariable& v : variables()) {
        things.append({v.name, v.aliases});
        names << v.name;
    }
    // Matching covers names and aliases, but the error text lists only the names.
    const NameMatch match = matchName(name, things);
    for (const CliVariable& v : variables())
        if (!match.found.isEmpty() && v.name == match.found)
            return v;
    fail(BadInput, unmatchedText(QStringLiteral("name"), name, match, names));
}

std::optional<QByteArray> MeterSession::tryReadBytes(qint32 address, int length, bool ram,
                                                     QString* why) {
    // length is narrowed to quint8, so callers keep it between 0 and 255.
    const PontisReply reply = m_router->ReadData(address, quint8(length), ram);
    if (reply.isErrorFlagged()) {
        *why = failureText(reply);
        return std::nullopt;
    }
    // A short reply is a failure, never a partial result. A longer one is cut to the length asked
    // for.
    if (reply.data().size() < length) {
        *why = QStringLiteral("Error: the meter sent %1 of %2 bytes")
                   .arg(reply.data().size())
                   .arg(length);
        return std::nullopt;
    }
    return reply.data().left(length);
}

// The failing form of tryReadBytes: any error text becomes a meter failure that ends the command.
QByteArray MeterSession::readBytes(qint32 address, int length, bool ram) {
    QString why;
    const std::optional<QByteArray> bytes = tryReadBytes(address, length, ram, &why);
    if (!bytes)
        fail(MeterFailure, why);
    return *bytes;
}

QByteArray MeterSession::serialNumber() {
    // Four bytes are read from EEPROM, not RAM, at the serial address. Every call reads the meter
    // again.
    return readBytes(SerialAddress, 4, false);
}

// The file is named by the serial number in hex. Building the path therefore reads the meter and
// can fail like any read.
QString MeterSession::backupPath() {
    return platform::dataFolder() + QStringLiteral("/ORVO/OldSetFiles/") +
           QString::fromLatin1(values::hexBytes(serialNumber())) + QStringLiteral(".set");
}

QList<qint32> MeterSession::backupAddresses() const {
    const auto table = m_meter->table(QStringLiteral("SaveToBackupSetFile"));
    return table ? table->rowAddresses() : QList<qint32>();
}

qint32 MeterSession::setFileSize() const {
    // A missing or non-numeric SetFileSize constant gives 0 instead of ending the command.
    try {
        return valueToLong(m_meter->GetConstant(QStringLiteral("SetFileSize")));
    } catch (const Error&) {
        return 0;
    }
}

void MeterSession::fillImage(const QList<qint32>& pages, bool ram,
                             const std::function<void(qint64, qint64)>& progress) {
    // Each page is queued as a read, and the queue length before the loop is the progress total.
    // With a total of 10 and 7 left after a pass, progress gets (3, 10). A pass that does not
    // shrink the queue ends the command, so a stalled read cannot loop forever.
    for (const qint32 page : pages)
        m_router->RegisterRead(page, ram, nullptr, 0);
    const qint64 total = m_router->UpdateStackCount();
    while (m_router->UpdateStackCount() > 0) {
        const qint64 before = m_router->UpdateStackCount();
        const PontisReply reply = m_router->UpdateMemoryEvent(false);
        if (reply.isErrorFlagged())
            fail(MeterFailure, failureText(reply));
        if (progress)
            progress(total - m_router->UpdateStackCount(), total);
        if (m_router->UpdateStackCount() >= before)
            fail(MeterFailure, QStringLiteral("Error: the read cycle made no progress"));
    }
}

} // namespace orvo::cli

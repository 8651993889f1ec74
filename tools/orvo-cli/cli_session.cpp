/*
 * Connects the command-line tool to one meter, then serves its variables and raw memory. connect()
 * needs its steps in order: choose and load the meter file from the meter list, optionally switch
 * the link to a named serial device, wake the meter with the file's power mode, poll until the
 * meter reports a memory map, then load that map's definitions and size the image. variables()
 * builds a cached list from the EnabledFunctions and EnabledBits tables, and the list is rebuilt
 * after new definitions load. Every failure ends the command through fail() with an exit status.
 * The destructor puts a woken meter back in power mode 0 and disconnects.
 */
#include "cli_session.h"

#include "cli_failure.h"
#include "cli_output.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_value.h"
#include "meter_description/definition_var.h"
#include "name_match.h"
#include "platform/bounded_file.h"
#include "platform/error.h"
#include "platform/file_limits.h"
#include "platform/paths.h"
#include "pontis/link/pontis_config.h"
#include "pontis/transport_factory.h"
#include "values/variable_format.h"

#include <QThread>

namespace orvo::cli {

namespace {

// The serial number is 4 bytes read from this address in non-RAM memory.
constexpr qint32 SerialAddress = 8;
// A meter that has just woken reports memory map 0 until it is ready.
constexpr int IdentificationTries = 20;
// 20 tries with a 100 ms pause each wait about two seconds for the meter to report a map.
constexpr int IdentificationPauseMs = 100;

// A definition file that does not describe the meter ends the command with
// the window's words, which name the file.
void describing(const std::function<void()>& step) {
    // Only DescriptionFailure becomes a MeterFailure exit; other exceptions pass through
    // unchanged.
    try {
        step();
    } catch (const DescriptionFailure& e) {
        fail(MeterFailure, e.description());
    }
}

QString firstField(const clsDefinitionTableRow& row) {
    const auto field = row.varCount() > 0 ? row.var(0) : nullptr;
    // A row without a first field gives an empty name, which variables() skips.
    return field ? valueToText(field->data()).trimmed() : QString();
}

QStringList meterNames(const QString& listPath) {
    const platform::BoundedFile file =
        platform::readBoundedFile(listPath, platform::filelimit::MeterList);
    if (!file.ok())
        fail(MeterFailure,
             QStringLiteral("Couldn't read the meter list %1: %2").arg(listPath, file.reason));
    QStringList names;
    // Lines split at '\n' with a trailing '\r' dropped, so CRLF lists read the same; blank lines
    // are not names.
    for (QByteArray line : file.bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            names << QString::fromLatin1(line);
    }
    return names;
}

} // namespace

CliSession::CliSession(SessionOptions options)
    : m_options(std::move(options)), m_router(std::make_unique<clsConnectionRouter>()),
      m_session(platform::programFolder(), m_router.get()) {}

CliSession::~CliSession() {
    // Power mode 0 is sent only if wake() got that far; the link is always disconnected.
    if (m_awake)
        m_router->ChangePowerMode(0);
    m_router->Disconnect();
}

// The window remembers the last meter only while it runs, so a new program
// starts from the first line of the list, as the window's dialog does.
QString CliSession::chooseMeterName() const {
    const QStringList names = meterNames(
        platform::resolvePath(platform::programFolder(), QStringLiteral("\\config\\Meters.lst")));
    if (names.isEmpty())
        fail(MeterFailure, QStringLiteral("The meter list names no meter"));
    // With no meter named, the first listed meter is used.
    if (m_options.meterName.isEmpty())
        return names.first();
    const NameMatch match = matchName(m_options.meterName, names);
    // An unknown or unclear name is the user's error (BadInput), and the text is built from the
    // match and the full list.
    if (match.found.isEmpty())
        fail(BadInput, unmatchedText(QStringLiteral("meter"), m_options.meterName, match, names));
    return match.found;
}

void CliSession::loadMeterFile() {
    // Runs once: connect() and loadDefinitions() both call it, and the second call returns here.
    if (m_meter)
        return;
    m_meterName = chooseMeterName();
    auto meter = std::make_unique<clsMeter>();
    // m_meter is set only after the load succeeds, so a failed load leaves it null and a later
    // call tries again.
    describing([&] { m_session.loadMeterFile(*meter, m_meterName); });
    meter->setConnectionRouter(m_router.get());
    m_meter = std::move(meter);
}

void CliSession::openLink() {
    // Without a named link the router keeps the transport it already has.
    if (m_options.link.isEmpty())
        return;
    PontisConfig config = PontisConfig::load(platform::programFolder());
    // Other settings come from the program folder's config; only the transport kind and the device
    // are overridden.
    config.transport = QStringLiteral("serial");
    config.device = m_options.link;
    QString why;
    auto transport = makeTransport(config, m_router->link()->settings(), &why);
    if (!transport)
        fail(MeterFailure, QStringLiteral("Couldn't connect to ORVO interface: ") + why);
    m_router->link()->setTransport(std::move(transport));
}

void CliSession::wake() {
    // Reads m_meter's power mode, so loadMeterFile() must have run first.
    const PontisReply reply = m_router->ChangePowerMode(m_meter->PowerMode());
    // Without a pontis.ini the simulated meter answers: a bench that meant
    // its real meter must not take the simulated one's values for it.
    const QString note = m_router->link()->takeOpenNote();
    if (!note.isEmpty() && m_router->link()->openedWithoutSettingsFile())
        CliOutput::error(note);
    if (reply.isErrorFlagged())
        fail(MeterFailure,
             QStringLiteral("Couldn't connect to ORVO interface: ") + reply.errorString());
    m_awake = true;
}

void CliSession::identify() {
    using State = MeterSession::Identification::State;
    for (int attempt = 0; attempt < IdentificationTries; ++attempt) {
        const MeterSession::Identification id = m_session.readIdentification();
        // Failed ends the command at once, and Identified loads definitions. Any other state means
        // "not ready yet", so the loop pauses and retries.
        if (id.state == State::Failed)
            fail(MeterFailure, MeterSession::failureText(id.reply));
        if (id.state == State::Identified) {
            loadDefinitions(id.id);
            return;
        }
        QThread::msleep(IdentificationPauseMs);
    }
    fail(MeterFailure, QStringLiteral("The meter reports no memory map"));
}

void CliSession::connect() {
    loadMeterFile();
    openLink();
    wake();
    identify();
    describing([this] { m_session.sizeImage(); });
    if (m_options.identified)
        m_options.identified(*this);
}

void CliSession::loadDefinitions(const MeterTypeId& id) {
    loadMeterFile();
    describing([&] { m_session.describe(id); });
    // Clearing the flag makes the next variables() call rebuild its list against the new
    // definitions.
    m_listed = false;
}

const std::vector<CliVariable>& CliSession::variables() {
    if (m_listed)
        return m_variables;
    m_variables.clear();
    // Bit rows get an "EnabledBits::" prefix, so their names never clash with function names.
    const struct {
        const char* table;
        QString prefix;
    } tables[] = {{"EnabledFunctions", QString()},
                  {"EnabledBits", QStringLiteral("EnabledBits::")}};
    for (const auto& t : tables) {
        const auto table = m_meter->table(QString::fromLatin1(t.table));
        for (qsizetype i = 0; table && i < table->rowCount(); ++i) {
            const auto row = table->rowAt(i);
            const QString name = row ? t.prefix + firstField(*row) : QString();
            // The name equals the bare prefix only when the first field is empty.
            if (name == t.prefix)
                continue;
            // Rows for which checkCompatibility gives no variable are left out of the list rather
            // than failing the command.
            std::shared_ptr<clsMemMapVar> var(m_meter->checkCompatibility(name).release());
            if (!var)
                continue;
            // A bit shares its word's memory-map name with the other bits.
            const QString alias = t.prefix.isEmpty() ? var->Name() : name.mid(t.prefix.size());
            // A row whose format cannot be read ends the whole listing with a MeterFailure, worded
            // by the session.
            values::VariableFormat format;
            try {
                format = values::readVariableFormat(var.get(), name);
            } catch (const Error& e) {
                fail(MeterFailure, m_session.functionRowFailure(e.description()).description());
            }
            // An alias equal to the name adds nothing, so none is stored.
            m_variables.push_back(
                {name, alias == name ? QStringList() : QStringList{alias}, var, format});
        }
    }
    m_listed = true;
    return m_variables;
}

const CliVariable& CliSession::variable(const QString& name) {
    QList<Nameable> things;
    QStringList names;
    for (const CliVariable& v : variables()) {
        things.append({v.name, v.aliases});
        names << v.name;
    }
    // Matching considers names and aliases, but the result is looked up again by full name to
    // return the stored entry.
    const NameMatch match = matchName(name, things);
    for (const CliVariable& v : variables())
        if (!match.found.isEmpty() && v.name == match.found)
            return v;
    fail(BadInput, unmatchedText(QStringLiteral("name"), name, match, names));
}

std::optional<QByteArray> CliSession::tryReadBytes(qint32 address, int length, bool ram,
                                                   QString* why) {
    const PontisReply reply = m_router->ReadData(address, quint8(length), ram);
    if (reply.isErrorFlagged()) {
        *why = MeterSession::failureText(reply);
        return std::nullopt;
    }
    // A short reply is refused; a longer one is cut to the requested length.
    if (reply.data().size() < length) {
        *why = QStringLiteral("Error: the meter sent %1 of %2 bytes")
                   .arg(reply.data().size())
                   .arg(length);
        return std::nullopt;
    }
    return reply.data().left(length);
}

QByteArray CliSession::readBytes(qint32 address, int length, bool ram) {
    QString why;
    const std::optional<QByteArray> bytes = tryReadBytes(address, length, ram, &why);
    if (!bytes)
        fail(MeterFailure, why);
    return *bytes;
}

QByteArray CliSession::serialNumber() {
    return readBytes(SerialAddress, 4, false);
}

QString CliSession::backupPath() {
    return MeterSession::backupPath(MeterSession::backupFolder(platform::dataFolder()),
                                    serialNumber());
}

void CliSession::fillImage(const QList<qint32>& pages, bool ram,
                           const std::function<void(qint64, qint64)>& progress) {
    // Each page is queued as a register read; the update stack size then counts pending work.
    for (const qint32 page : pages)
        m_router->RegisterRead(page, ram, nullptr, 0);
    const qint64 total = m_router->UpdateStackCount();
    // Each UpdateMemoryEvent should shrink the stack. With total 8 and 7 left, progress reports
    // (1, 8).
    while (m_router->UpdateStackCount() > 0) {
        const qint64 before = m_router->UpdateStackCount();
        const PontisReply reply = m_router->UpdateMemoryEvent(false);
        if (reply.isErrorFlagged())
            fail(MeterFailure, MeterSession::failureText(reply));
        if (progress)
            progress(total - m_router->UpdateStackCount(), total);
        // A cycle that leaves the stack as large as before would loop forever, so it ends the
        // command instead.
        if (m_router->UpdateStackCount() >= before)
            fail(MeterFailure, QStringLiteral("Error: the read cycle made no progress"));
    }
}

} // namespace orvo::cli

// write: parses values in shown units, writes them and reads them back.
#include "cli_failure.h"
#include "command.h"
#include "value_assignment.h"
#include "value_json.h"
#include "values/raw_value.h"
#include "values/value_input.h"

#include <QJsonArray>

namespace orvo::cli {

namespace {

// The plan for one NAME=VALUE argument: the variable, the text as typed, the bytes the meter held
// before, and the parsed value with the bytes to be written.
struct PlannedWrite {
    const CliVariable* variable = nullptr;
    QString input;
    QByteArray before;
    values::ValueInput value;
};

// A variable that cannot be written fails with BadInput before anything is read. The current bytes
// are passed to parseAssignedValue and kept for the "old" value and the later not-written check.
PlannedWrite plan(CliSession& session, const QString& argument) {
    const Assignment assignment = parseAssignment(session, argument);
    PlannedWrite w;
    w.variable = assignment.variable;
    w.input = assignment.input;
    const values::VariableFormat& f = w.variable->format;
    if (!w.variable->writable())
        fail(BadInput,
             QStringLiteral("%1 is not a setting that can be written").arg(w.variable->name));
    w.before = session.readBytes(f.address, f.size, f.ram);
    w.value = parseAssignedValue(assignment, w.before);
    return w;
}

// A null after marks a dry run, and then readBack and verified are left out.
QJsonObject writeJson(const PlannedWrite& w, const QByteArray& after) {
    QJsonObject o{{QStringLiteral("name"), w.variable->name},
                  {QStringLiteral("old"), plainValue(w.before, w.variable->format)},
                  {QStringLiteral("new"), plainValue(w.value.bytes, w.variable->format)},
                  {QStringLiteral("address"), w.variable->format.address},
                  {QStringLiteral("bytes"), QString::fromLatin1(values::hexBytes(w.value.bytes))}};
    if (!after.isNull()) {
        o.insert(QStringLiteral("readBack"), plainValue(after, w.variable->format));
        // verified is true only when the read-back equals the intended bytes byte for byte.
        o.insert(QStringLiteral("verified"), after == w.value.bytes);
    }
    return o;
}

// Writes one value and reads it back; what the meter holds afterwards. A
// write whose answer was lost is settled by the read-back; when that fails
// too, the meter may hold either value and the command ends with
// OutcomeUnknown, never with a plain failure.
QByteArray writeAndReadBack(CliSession& session, const PlannedWrite& w) {
    const values::VariableFormat& f = w.variable->format;
    const PontisReply reply = session.router().WriteData(f.address, w.value.bytes, f.ram);
    // Three cases: a reply with no error goes on to the read-back, an error with no answer lets
    // the read-back decide, and any other error fails at once without reading.
    const bool unanswered = reply.isErrorFlagged() && reply.NoAnswer();
    if (reply.isErrorFlagged() && !unanswered)
        fail(MeterFailure, QStringLiteral("Communication Error: ") + reply.errorString());
    QString why;
    const std::optional<QByteArray> after = session.tryReadBytes(f.address, f.size, f.ram, &why);
    const QString name = w.variable->name;
    if (!after && unanswered)
        fail(OutcomeUnknown,
             QStringLiteral("%1: outcome unknown: the write of %2 got no answer (%3) and could "
                            "not be read back (%4); the meter may hold %2 or still %5")
                 .arg(name, w.value.shown, reply.errorString(), why, shownValue(w.before, f)));
    if (!after)
        fail(OutcomeUnknown, QStringLiteral("%1: outcome unknown: the meter took the write of %2 "
                                            "but could not be read back (%3)")
                                 .arg(name, w.value.shown, why));
    // When the new bytes equal the old ones, the read-back cannot show whether the write arrived.
    // That case falls through and is returned as if verified.
    if (unanswered && *after == w.before && w.before != w.value.bytes)
        fail(MeterFailure,
             QStringLiteral("%1: not written: the write of %2 got no answer (%3), "
                            "and the meter still holds %4")
                 .arg(name, w.value.shown, reply.errorString(), shownValue(*after, f)));
    // The returned bytes may still differ from the intended ones; write checks them.
    return *after;
}

int write(CommandContext& c) {
    if (c.arguments.isEmpty())
        fail(BadInput, QStringLiteral("write wants one or more NAME=VALUE"));
    const bool dryRun = c.parser.isSet(QStringLiteral("dry-run"));
    CliSession session(c.session);
    session.connect();
    // Every value is checked before the first one is written.
    std::vector<PlannedWrite> writes;
    // A bad argument fails here, during planning, so nothing has been written yet. A dry run still
    // connects and reads the current values.
    for (const QString& argument : c.arguments)
        writes.push_back(plan(session, argument));
    QJsonArray rows;
    int status = Done;
    for (const PlannedWrite& w : writes) {
        const values::VariableFormat& f = w.variable->format;
        const QString change = w.variable->name + QStringLiteral(": ") + shownValue(w.before, f) +
                               QStringLiteral(" → ") + w.value.shown;
        if (dryRun) {
            c.out.line(
                change +
                QStringLiteral(" (would write %1 at %2)")
                    .arg(QString::fromLatin1(values::hexBytes(w.value.bytes, ' ')),
                         QStringLiteral("%1").arg(f.address, 4, 16, QLatin1Char('0')).toUpper()));
            rows.append(writeJson(w, QByteArray()));
            continue;
        }
        const QByteArray after = writeAndReadBack(session, w);
        rows.append(writeJson(w, after));
        // The first mismatch stops the run with VerifyFailed. Earlier writes stay on the meter,
        // and later planned writes are not attempted.
        if (after != w.value.bytes) {
            c.out.problem(QStringLiteral("%1: wrote %2, the meter reads back %3")
                              .arg(w.variable->name, w.value.shown, shownValue(after, f)));
            status = VerifyFailed;
            break;
        }
        // Only bytes that were read back and matched are counted.
        c.run->verifiedBytes += after.size();
        c.out.line(change);
    }
    if (c.out.json())
        c.out.document({{QStringLiteral("dryRun"), dryRun}, {QStringLiteral("writes"), rows}});
    return status;
}

} // namespace

void addWriteCommands(std::vector<Command>& list) {
    list.push_back(
        {QStringLiteral("write"),
         QStringLiteral("NAME=VALUE..."),
         QStringLiteral("Write settings in shown units, read them back, show old → "
                        "new."),
         {{QStringLiteral("dry-run"), QStringLiteral("Only show what would be written.")}},
         write,
         true});
}

} // namespace orvo::cli

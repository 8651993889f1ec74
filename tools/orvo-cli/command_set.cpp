// set: changes settings in a set file by name, without a meter, and writes
// the result whole with its integrity line.
#include "cli_failure.h"
#include "command.h"
#include "set_file_values.h"
#include "value_assignment.h"
#include "value_json.h"
#include "values/raw_value.h"

#include <QJsonArray>

namespace orvo::cli {

namespace {

// EEPROM 8 to 15: the meter's serial number, which an upload never takes from
// a file, and the type identification, which decides what the file is.
constexpr qint32 IdentityFirst = 8;
constexpr qint32 IdentityEnd = 16;

const QString OutputOption = QStringLiteral("output");
const QString InPlaceOption = QStringLiteral("in-place");

// Where the result goes: over the input only when asked for by name.
QString outputPath(const CommandContext& c, const SetFileDocument& input) {
    const bool inPlace = c.parser.isSet(InPlaceOption);
    const bool output = c.parser.isSet(OutputOption);
    if (inPlace && output)
        fail(BadInput, QStringLiteral("set takes --output or --in-place, not both"));
    if (inPlace)
        return input.path();
    if (!output)
        fail(BadInput, QStringLiteral("set writes to --output OUT, or over FILE with --in-place"));
    const QString path = c.parser.value(OutputOption);
    if (input.isAt(path))
        fail(BadInput,
             QStringLiteral("%1 is the file being changed: --in-place writes over it").arg(path));
    return path;
}

bool settable(const CliVariable& v) {
    const values::VariableFormat& f = v.format;
    return !f.ram && (f.address >= IdentityEnd || f.address + f.size <= IdentityFirst);
}

struct Change {
    const CliVariable* variable = nullptr;
    QString before; // as shown, or empty when the file did not hold it
    values::ValueInput value;
};

// Checks one assignment against the file and applies it to the image in
// memory; nothing reaches the disk before every one has passed.
Change apply(CliSession& session, SetFileDocument& file, const QString& argument) {
    const Assignment assignment = parseAssignment(session, argument);
    const CliVariable& v = *assignment.variable;
    const values::VariableFormat& f = v.format;
    if (!settable(v))
        fail(BadInput, QStringLiteral("%1 is not a setting that can be written").arg(v.name));
    if (!file.inImage(f.address, f.size))
        fail(BadInput, QStringLiteral("%1 lies beyond the %2 bytes of %3")
                           .arg(v.name)
                           .arg(file.size())
                           .arg(file.path()));
    const bool held = file.holds(f.address, f.size);
    // The other bits of the word would be written with whatever the unmarked
    // bytes happen to hold.
    if (f.bitMode && !held)
        fail(BadInput, QStringLiteral("%1: %2 does not hold the word this bit belongs to, so the "
                                      "bit cannot be set alone")
                           .arg(v.name, file.path()));
    const QByteArray current = file.bytes(f.address, f.size);
    Change change{&v, held ? shownValue(current, f) : QString(),
                  parseAssignedValue(assignment, current)};
    file.change(f.address, change.value.bytes);
    return change;
}

QJsonObject changeJson(const Change& change, const SetFileDocument& input) {
    const values::VariableFormat& f = change.variable->format;
    const bool held = !change.before.isNull();
    return {{QStringLiteral("name"), change.variable->name},
            {QStringLiteral("old"),
             held ? plainValue(input.bytes(f.address, f.size), f) : QJsonValue()},
            {QStringLiteral("new"), plainValue(change.value.bytes, f)},
            {QStringLiteral("unit"), f.unit},
            {QStringLiteral("address"), f.address},
            {QStringLiteral("bytes"), QString::fromLatin1(values::hexBytes(change.value.bytes))}};
}

int set(CommandContext& c) {
    if (c.arguments.size() < 2)
        fail(BadInput, QStringLiteral("set wants a set file and one or more NAME=VALUE"));
    const QString inputPath = c.arguments[0];
    const SetFileDocument input = openSetFile(inputPath);
    const QString output = outputPath(c, input);
    CliSession session(c.session);
    describeSetFile(session, input);
    SetFileDocument file = input;
    std::vector<Change> changes;
    for (const QString& argument : c.arguments.mid(1))
        changes.push_back(apply(session, file, argument));
    QString why;
    if (!file.save(output, &why))
        fail(BadInput, QStringLiteral("Couldn't create SetFile: ") + why);
    QJsonArray rows;
    for (const Change& change : changes) {
        const QString before =
            change.before.isNull() ? QStringLiteral("(not in the file)") : change.before;
        c.out.line(
            QStringLiteral("%1: %2 → %3").arg(change.variable->name, before, change.value.shown));
        rows.append(changeJson(change, input));
    }
    c.out.line(QStringLiteral("Wrote ") + output);
    if (c.out.json())
        c.out.document({{QStringLiteral("file"), inputPath},
                        {QStringLiteral("output"), output},
                        {QStringLiteral("changes"), rows}});
    return Done;
}

} // namespace

void addSetCommand(std::vector<Command>& list) {
    list.push_back(
        {QStringLiteral("set"),
         QStringLiteral("FILE NAME=VALUE..."),
         QStringLiteral("Change settings in a set file by name, without a meter; the result goes "
                        "to --output or, with --in-place, over FILE."),
         {{OutputOption, QStringLiteral("Write the changed set file here."),
           QStringLiteral("file")},
          {InPlaceOption, QStringLiteral("Write the changed set file over FILE.")}},
         set});
}

} // namespace orvo::cli

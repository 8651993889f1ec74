// show: a set file's settings by name, without a meter.
#include "cli_failure.h"
#include "command.h"
#include "set_file_values.h"
#include "value_json.h"

#include <QJsonArray>

namespace orvo::cli {

namespace {

// Takes exactly one set file and never calls session.connect(), so it works with no meter
// attached. It prints a header, then one line for each variable that is not a live reading.
int show(CommandContext& c) {
    if (c.arguments.size() != 1)
        fail(BadInput, QStringLiteral("show wants one set file"));
    const SetFileDocument file = openSetFile(c.arguments[0]);
    CliSession session(c.session);
    // This runs before the header lines because the meter name, type number and memory map number
    // are read from the session right after it.
    describeSetFile(session, file);
    c.out.line(QStringLiteral("File:        ") + file.path());
    c.out.line(QStringLiteral("Meter:       ") + session.meterName());
    c.out.line(QStringLiteral("Type number: %1").arg(session.typeNumber()));
    c.out.line(QStringLiteral("Memory map:  %1").arg(session.memMapNumber()));
    QJsonArray rows;
    for (const CliVariable& v : session.variables()) {
        const values::VariableFormat& f = v.format;
        if (f.ram) // live readings: never in a set file
            continue;
        // A variable whose bytes the file lacks still gets a JSON row, with inFile false and a
        // null value. Each non-RAM variable therefore appears once in "values".
        if (!file.holds(f.address, f.size)) {
            c.out.line(v.name + QStringLiteral(" (not in the file)"));
            rows.append(QJsonObject{{QStringLiteral("name"), v.name},
                                    {QStringLiteral("inFile"), false},
                                    {QStringLiteral("value"), QJsonValue()},
                                    {QStringLiteral("unit"), f.unit}});
            continue;
        }
        const QByteArray bytes = file.bytes(f.address, f.size);
        c.out.line(v.name + QStringLiteral(" = ") + shownValue(bytes, f));
        // The row comes from valueJson, and inFile true is added so the two kinds of row can be
        // told apart.
        QJsonObject row = valueJson(v, bytes);
        row.insert(QStringLiteral("inFile"), true);
        rows.append(row);
    }
    // In JSON mode the document repeats the header fields and carries the collected rows as
    // "values".
    if (c.out.json())
        c.out.document({{QStringLiteral("file"), file.path()},
                        {QStringLiteral("meter"), session.meterName()},
                        {QStringLiteral("typeNumber"), session.typeNumber()},
                        {QStringLiteral("memoryMap"), session.memMapNumber()},
                        {QStringLiteral("values"), rows}});
    return Done;
}

} // namespace

void addShowCommand(std::vector<Command>& list) {
    list.push_back({QStringLiteral("show"),
                    QStringLiteral("FILE"),
                    QStringLiteral("A set file's settings by name, without a meter."),
                    {},
                    show});
}

} // namespace orvo::cli

// identify, list, read and dump: looking at a meter without changing it.
#include "cli_failure.h"
#include "command.h"
#include "value_json.h"
#include "values/raw_value.h"

#include <QFileInfo>
#include <QJsonArray>

namespace orvo::cli {

namespace {

// The backup is only looked for at its path; identify never makes one.
int identify(CommandContext& c) {
    CliSession session(c.session);
    session.connect();
    // The serial number is shown as the hexadecimal text of its bytes.
    const QString serial = QString::fromLatin1(values::hexBytes(session.serialNumber()));
    const QString backup = session.backupPath();
    const bool hasBackup = QFileInfo::exists(backup);
    c.out.line(QStringLiteral("Meter:         ") + session.meterName());
    c.out.line(QStringLiteral("Type number:   %1").arg(session.typeNumber()));
    c.out.line(QStringLiteral("Memory map:    %1").arg(session.memMapNumber()));
    c.out.line(QStringLiteral("Serial number: ") + serial);
    c.out.line(QStringLiteral("Backup:        ") +
               (hasBackup ? backup : QStringLiteral("none (orvo-cli backup makes it)")));
    if (c.out.json())
        c.out.document({{QStringLiteral("meter"), session.meterName()},
                        {QStringLiteral("typeNumber"), session.typeNumber()},
                        {QStringLiteral("memoryMap"), session.memMapNumber()},
                        {QStringLiteral("serialNumber"), serial},
                        {QStringLiteral("backup"), hasBackup},
                        {QStringLiteral("backupPath"), backup}});
    return Done;
}

// Gives one of three forms: the bit mask in uppercase hex, "hex", or the scaling formula. With
// mult 10, div 1 and add -5 the formula reads "x*10/1-5", and with add 0 it reads "x*10/1+0". A
// negative add supplies its own sign, so only a non-negative one needs the "+".
QString scalingText(const values::VariableFormat& f) {
    if (f.bitMode)
        return QStringLiteral("bit mask 0x") + QString::number(f.mask, 16).toUpper();
    if (f.hex)
        return QStringLiteral("hex");
    return QStringLiteral("x*%1/%2%3%4")
        .arg(f.mult)
        .arg(f.div)
        .arg(f.add < 0 ? QString() : QStringLiteral("+"))
        .arg(f.add);
}

// One row per variable the session offers. Negative field widths in QString::arg left-align a
// column, and positive ones right-align it; a value longer than its width is not cut, and it
// pushes the later columns right.
int listVariables(CommandContext& c) {
    CliSession session(c.session);
    session.connect();
    QJsonArray rows;
    // The header uses the same widths as the rows, so the columns line up.
    c.out.line(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(QStringLiteral("NAME"), -32)
                   .arg(QStringLiteral("MEMORY"), -6)
                   .arg(QStringLiteral("ADDR"), -4)
                   .arg(QStringLiteral("SIZE"), 4)
                   .arg(QStringLiteral("UNIT"), -6)
                   .arg(QStringLiteral("SCALING"), -16)
                   .arg(QStringLiteral("WRITABLE")));
    for (const CliVariable& v : session.variables()) {
        const values::VariableFormat& f = v.format;
        const QString memory = f.ram ? QStringLiteral("RAM") : QStringLiteral("EEPROM");
        c.out.line(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(v.name, -32)
                       .arg(memory, -6)
                       .arg(QStringLiteral("%1").arg(f.address, 4, 16, QLatin1Char('0')).toUpper())
                       .arg(f.size, 4)
                       .arg(f.unit, -6)
                       .arg(scalingText(f), -16)
                       .arg(v.writable() ? QStringLiteral("yes") : QStringLiteral("no")));
        rows.append(QJsonObject{{QStringLiteral("name"), v.name},
                                {QStringLiteral("memory"), memory},
                                {QStringLiteral("address"), f.address},
                                {QStringLiteral("size"), f.size},
                                {QStringLiteral("unit"), f.unit},
                                {QStringLiteral("scaling"), scalingText(f)},
                                {QStringLiteral("writable"), v.writable()}});
    }
    if (c.out.json())
        c.out.document({{QStringLiteral("variables"), rows}});
    return Done;
}

// At least one name is required, and every name is resolved before any byte is read. A mistyped
// name therefore fails before the meter is asked for anything.
int read(CommandContext& c) {
    if (c.arguments.isEmpty())
        fail(BadInput, QStringLiteral("read wants one or more names"));
    const bool raw = c.parser.isSet(QStringLiteral("raw"));
    CliSession session(c.session);
    session.connect();
    std::vector<const CliVariable*> wanted;
    for (const QString& name : c.arguments)
        wanted.push_back(&session.variable(name));
    QJsonArray rows;
    for (const CliVariable* v : wanted) {
        // Each value is read on its own, from RAM or from EEPROM as its format says; a read
        // failure ends the command.
        const QByteArray bytes =
            session.readBytes(v->format.address, v->format.size, v->format.ram);
        QString text = v->name + QStringLiteral(" = ") + shownValue(bytes, v->format);
        // With --raw the bytes read follow in brackets, separated by spaces.
        if (raw)
            text += QStringLiteral(" [") + QString::fromLatin1(values::hexBytes(bytes, ' ')) +
                    QLatin1Char(']');
        c.out.line(text);
        rows.append(valueJson(*v, bytes));
    }
    if (c.out.json())
        c.out.document({{QStringLiteral("values"), rows}});
    return Done;
}

int dump(CommandContext& c) {
    // Exactly one of --ram and --eeprom must be given; both, or neither, is bad input.
    const bool ram = c.parser.isSet(QStringLiteral("ram"));
    if (ram == c.parser.isSet(QStringLiteral("eeprom")))
        fail(BadInput, QStringLiteral("dump wants one of --ram and --eeprom"));
    CliSession session(c.session);
    session.connect();
    const qint32 size = ram ? session.router().RAMSize() : session.router().EEPROMSize();
    // Without --from and --to the whole memory is dumped, from 0 to size-1.
    const qint32 from = c.parser.isSet(QStringLiteral("from"))
                            ? parseAddress(c.parser.value(QStringLiteral("from")))
                            : 0;
    const qint32 to = c.parser.isSet(QStringLiteral("to"))
                          ? parseAddress(c.parser.value(QStringLiteral("to")))
                          : size - 1;
    // A range that runs backwards or reaches past the memory is refused before the meter is read.
    if (from > to || to >= size)
        fail(BadInput, QStringLiteral("The range %1 to %2 is not inside the %3 bytes of %4")
                           .arg(from)
                           .arg(to)
                           .arg(size)
                           .arg(ram ? QStringLiteral("RAM") : QStringLiteral("EEPROM")));
    QByteArray bytes;
    // Pages are 16 bytes. From 0x25 to 0x47 the pages are 2 to 4.
    const qint32 firstPage = from / 16, lastPage = to / 16;
    QList<qint32> pages;
    for (qint32 page = firstPage; page <= lastPage; ++page)
        pages << page;
    // Contiguous pages go in runs of one request each.
    const PontisReply reply =
        session.router().readPages(pages, ram, [&](qint32 page, const QByteArray& data) {
            bytes += data.left(16);
            c.out.progress(QStringLiteral("Reading"), page - firstPage + 1, pages.size());
        });
    // Fewer bytes than whole pages means a page went missing, and that is treated as a meter
    // failure even when the reply carries no error flag.
    if (reply.isErrorFlagged() || bytes.size() < pages.size() * 16)
        fail(MeterFailure, MeterSession::failureText(reply));
    c.out.endProgress();
    // Trims the bytes to the range asked for. From 0x25, with first page 2, the bytes start at
    // offset 0x25-0x20=5 and run for 0x47-0x25+1=35 bytes.
    bytes = bytes.mid(from - firstPage * 16, to - from + 1);
    // Each line holds 16 bytes and is labelled from+at, so the lines start at the range's first
    // address rather than at page boundaries. From 0x25 the lines read 0025, 0035 and 0045.
    for (qint32 at = 0; at < bytes.size(); at += 16)
        c.out.line(QStringLiteral("%1: %2").arg(
            QStringLiteral("%1").arg(from + at, 4, 16, QLatin1Char('0')).toUpper(),
            QString::fromLatin1(values::hexBytes(bytes.mid(at, 16), ' '))));
    if (c.out.json())
        c.out.document(
            {{QStringLiteral("memory"), ram ? QStringLiteral("RAM") : QStringLiteral("EEPROM")},
             {QStringLiteral("from"), from},
             {QStringLiteral("to"), to},
             {QStringLiteral("bytes"), QString::fromLatin1(values::hexBytes(bytes))}});
    return Done;
}

} // namespace

// identify, read and dump are marked per meter; list is not, so it keeps the default of false.
void addMeterCommands(std::vector<Command>& list) {
    list.push_back({QStringLiteral("identify"),
                    QString(),
                    QStringLiteral("Wake the meter and show its type, memory map, serial number "
                                   "and backup."),
                    {},
                    identify,
                    true});
    list.push_back({QStringLiteral("list"),
                    QString(),
                    QStringLiteral("The variables the meter offers."),
                    {},
                    listVariables});
    list.push_back({QStringLiteral("read"),
                    QStringLiteral("NAME..."),
                    QStringLiteral("The values as the tabs show them."),
                    {{QStringLiteral("raw"), QStringLiteral("Add the bytes.")}},
                    read,
                    true});
    list.push_back({QStringLiteral("dump"),
                    QString(),
                    QStringLiteral("A hex dump of the meter's RAM or EEPROM."),
                    {{QStringLiteral("ram"), QStringLiteral("Dump the RAM.")},
                     {QStringLiteral("eeprom"), QStringLiteral("Dump the EEPROM.")},
                     {QStringLiteral("from"), QStringLiteral("First address (0x.. or decimal)."),
                      QStringLiteral("address")},
                     {QStringLiteral("to"), QStringLiteral("Last address (0x.. or decimal)."),
                      QStringLiteral("address")}},
                    dump,
                    true});
}

} // namespace orvo::cli

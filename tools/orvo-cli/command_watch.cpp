// watch: one row of values per interval, to the terminal, a CSV file or JSON
// lines, until a count is reached or the user stops it.
#include "cli_failure.h"
#include "command.h"
#include "value_json.h"
#include "values/csv_file.h"
#include "values/value_text.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <csignal>

namespace orvo::cli {

namespace {

// Only stopWatching sets this. It is volatile sig_atomic_t so the write made in the handler is
// seen by the polling loop in waitUntil.
volatile std::sig_atomic_t g_stop = 0;

extern "C" void stopWatching(int) {
    g_stop = 1;
}

// SIGINT and SIGTERM end the loop between rows; no restart, so a sleep ends.
void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = stopWatching;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Takes a decimal number with an optional unit of ms, s or m; with no unit it means seconds. "1.5"
// gives 1500, "2m" gives 120000, "0.5ms" is below 1 and fails, and "1.7ms" is truncated to 1.
qint64 parseInterval(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d+(?:\\.\\d+)?)(ms|s|m)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    // A text that does not match gives 0 here. The range check below then rejects it, so no
    // separate error path is needed.
    const double number = m.hasMatch() ? m.captured(1).toDouble() : 0.0;
    const QString unit = m.captured(2);
    const double ms = unit == QLatin1String("ms")  ? number
                      : unit == QLatin1String("m") ? number * 60000.0
                                                   : number * 1000.0;
    if (!m.hasMatch() || ms < 1.0 || ms > 86400000.0)
        fail(BadInput, QStringLiteral("\"%1\" is not an interval from 1ms to 24h (e.g. 100ms, "
                                      "1s, 2m)")
                           .arg(text));
    return qint64(ms);
}

// Only a whole number of 1 or more is taken, so "0", "-3" and "abc" all fail with BadInput.
qint64 parseCount(const QString& text) {
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < 1)
        fail(BadInput, QStringLiteral("\"%1\" is not a count of rows").arg(text));
    return n;
}

// Numbers in the C locale, bits as 1 or 0, bytes in hexadecimal.
QString csvValue(const QJsonValue& value) {
    if (value.isDouble())
        return values::numberText(value.toDouble(), QLocale::c());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Strings pass through unchanged. Qt's toString gives an empty string for a null or other
    // non-string value.
    return value.toString();
}

QString timeStamp() {
    const QDateTime now = QDateTime::currentDateTime();
    // Converting to an explicit offset makes the ISO text end with the local UTC offset, so rows
    // taken in different zones still compare.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Sleeps until the deadline; false when a stop signal came first.
bool waitUntil(const QElapsedTimer& clock, qint64 deadlineMs) {
    // Sleeps in steps of at most 50 ms, so a stop signal is noticed within about 50 ms even when
    // the interval is minutes long. The deadline counts from the moment the clock was started.
    while (!g_stop) {
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0)
            return true;
        QThread::msleep(quint64(std::min<qint64>(left, 50)));
    }
    return false;
}

// Where --csv puts the rows and how; checked before the meter is woken, so
// that a command that cannot run leaves every file as it was.
struct CsvTarget {
    QString path; // empty: none; "-": standard output
    // This only matters for a named file. It stays New for no --csv and for "-".
    values::CsvFile::Mode mode = values::CsvFile::Mode::New;
};

// Checks run in this order: --force together with --append, then "-" together with --json, then an
// existing file in New mode. Each fails with BadInput before anything is opened.
CsvTarget csvTarget(const CommandContext& c) {
    CsvTarget t{c.parser.value(QStringLiteral("csv"))};
    const bool force = c.parser.isSet(QStringLiteral("force"));
    const bool append = c.parser.isSet(QStringLiteral("append"));
    if (force && append)
        fail(BadInput, QStringLiteral("--force replaces the file, --append adds to it: not both"));
    if (t.path == QLatin1String("-") && c.out.json())
        fail(BadInput, QStringLiteral("--csv - and --json both want standard output"));
    if (t.path.isEmpty() || t.path == QLatin1String("-"))
        return t;
    t.mode = force    ? values::CsvFile::Mode::Replace
             : append ? values::CsvFile::Mode::Append
                      : values::CsvFile::Mode::New;
    // Without --force or --append, an existing file is refused rather than overwritten or
    // extended.
    if (t.mode == values::CsvFile::Mode::New && QFileInfo::exists(t.path))
        fail(BadInput,
             QStringLiteral("%1 exists: --force replaces it, --append adds the rows to it")
                 .arg(t.path));
    return t;
}

// Does nothing when --csv was not given. Otherwise it opens standard output or the file in the
// chosen mode, passing the header, and fails with BadInput if that cannot be done.
void openCsv(values::CsvFile& csv, const CsvTarget& target, const QStringList& header) {
    if (target.path.isEmpty())
        return;
    const bool opened = target.path == QLatin1String("-")
                            ? csv.openStandardOutput(header)
                            : csv.open(target.path, header, target.mode);
    if (!opened)
        fail(BadInput, QStringLiteral("Couldn't write %1: %2").arg(target.path, csv.error()));
}

void writeCsvRow(values::CsvFile& csv, const QStringList& fields) {
    // An empty csv.path() is taken to mean there is no CSV output.
    if (csv.path().isEmpty())
        return;
    // A file that cannot take a row ends the run; the rows so far stay.
    if (!csv.row(fields))
        fail(MeterFailure, QStringLiteral("Couldn't write %1: %2").arg(csv.path(), csv.error()));
}

// The first column is "time", then one column per name, with the unit in brackets. A variable "U"
// with unit "V" gives "U [V]", and an empty unit or "-" gives the bare name.
QStringList headerOf(const std::vector<const CliVariable*>& wanted) {
    QStringList header{QStringLiteral("time")};
    for (const CliVariable* v : wanted) {
        const QString unit = v->format.unit;
        header << (unit.isEmpty() || unit == QLatin1String("-")
                       ? v->name
                       : QStringLiteral("%1 [%2]").arg(v->name, unit));
    }
    return header;
}

// Options are parsed and the CSV target is checked before connect, so a bad command fails without
// touching the meter. A count of -1 means no limit.
int watch(CommandContext& c) {
    if (c.arguments.isEmpty())
        fail(BadInput, QStringLiteral("watch wants one or more names"));
    const qint64 interval = parseInterval(c.parser.value(QStringLiteral("interval")));
    const qint64 count = c.parser.isSet(QStringLiteral("count"))
                             ? parseCount(c.parser.value(QStringLiteral("count")))
                             : -1;
    const CsvTarget target = csvTarget(c);
    CliSession session(c.session);
    session.connect();
    std::vector<const CliVariable*> wanted;
    for (const QString& name : c.arguments)
        wanted.push_back(&session.variable(name));
    values::CsvFile csv;
    openCsv(csv, target, headerOf(wanted));
    // Rows on standard output are the CSV's alone.
    const bool showRows = target.path != QLatin1String("-");
    catchStopSignals();
    QElapsedTimer clock;
    clock.start();
    // Rows keep to a fixed schedule from the start, so slow reads do not add up.
    for (qint64 row = 0; (count < 0 || row < count) && waitUntil(clock, row * interval); ++row) {
        const QString time = timeStamp();
        QStringList fields{time}, shown{time};
        QJsonObject values;
        for (const CliVariable* v : wanted) {
            const QByteArray bytes =
                session.readBytes(v->format.address, v->format.size, v->format.ram);
            // One plain value feeds both the CSV field and the JSON object, while the terminal
            // gets the shownValue text.
            const QJsonValue plain = plainValue(bytes, v->format);
            fields << csvValue(plain);
            shown << v->name + QLatin1Char('=') + shownValue(bytes, v->format);
            values.insert(v->name, plain);
        }
        // Each row goes to CSV, then to JSON, then to the shown line. Flushing after every row
        // lets a pipe or a file see rows as they are taken.
        writeCsvRow(csv, fields);
        if (c.out.json())
            c.out.document({{QStringLiteral("time"), time}, {QStringLiteral("values"), values}});
        if (showRows)
            c.out.line(shown.join(QStringLiteral("  ")));
        c.out.flush();
    }
    // The loop ends after count rows or on a stop signal, and both give Done.
    return Done;
}

} // namespace

void addWatchCommand(std::vector<Command>& list) {
    // --interval takes a time (default 1s), --count and --csv take values, and --force and
    // --append are plain switches.
    list.push_back(
        {QStringLiteral("watch"),
         QStringLiteral("NAME..."),
         QStringLiteral("One row of values per interval, time-stamped; Ctrl-C ends."),
         {{QStringLiteral("interval"), QStringLiteral("Time between rows: 100ms, 1s, 2m (1s)."),
           QStringLiteral("time"), QStringLiteral("1s")},
          {QStringLiteral("count"), QStringLiteral("Stop after this many rows."),
           QStringLiteral("n")},
          {QStringLiteral("csv"),
           QStringLiteral("Also write the rows to a CSV file (\"-\": standard output, "
                          "instead of the shown rows); an existing file is kept unless "
                          "--force or --append."),
           QStringLiteral("file")},
          {QStringLiteral("force"), QStringLiteral("Replace an existing CSV file.")},
          {QStringLiteral("append"),
           QStringLiteral("Add the rows to an existing CSV file with the same columns.")}},
         watch});
}

} // namespace orvo::cli

// Arbitrary bytes as a CSV file that orvo-cli's watch --append adds rows to:
// the file is kept as it was unless its header is the one written, and rows
// go after its bytes, each on a line of its own. The same bytes as a record
// of JSON lines (orvo-cli --record): the line goes after them, whole, on a
// line of its own.

#include "fuzz_support.h"
#include "values/csv_file.h"

#include <QFile>

using namespace orvo;

namespace {

void appendLine(const QByteArray& found) {
    const QString path = fuzz::writeScratchFile(QStringLiteral("found.jsonl"), found);
    values::CsvFile lines;
    if (!lines.open(path, {}, values::CsvFile::Mode::AppendLines) || !lines.textLine("{\"row\":1}"))
        fuzz::broken("a line could not be added");
    lines.close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fuzz::broken("the file is gone");
    const QByteArray before = found.isEmpty() || found.endsWith('\n') ? found : found + "\r\n";
    if (file.readAll() != before + "{\"row\":1}\n")
        fuzz::broken("the line is not whole on a line of its own after the file's bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray found = fuzz::bytesOf(data, size);
    appendLine(found);
    const QString path = fuzz::writeScratchFile(QStringLiteral("found.csv"), found);
    const QStringList header{QStringLiteral("time"), QStringLiteral("CO2 [ppm]")};
    values::CsvFile csv;
    const bool appending = csv.open(path, header, values::CsvFile::Mode::Append) &&
                           csv.row({QStringLiteral("t"), QStringLiteral("1")});
    csv.close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fuzz::broken("the file is gone");
    const QByteArray now = file.readAll();
    if (!appending) {
        if (now != found)
            fuzz::broken("a file that was refused was changed");
        return 0;
    }
    const QByteArray before = found.isEmpty()        ? QByteArray("time,CO2 [ppm]\r\n")
                              : found.endsWith('\n') ? found
                                                     : found + "\r\n";
    if (now != before + "t,1\r\n")
        fuzz::broken("the row is not on a line of its own after the file's bytes");
    if (!found.isEmpty() && !found.startsWith("time,CO2 [ppm]"))
        fuzz::broken("rows went under another header");
    return 0;
}

// diff: two set files, or a set file and the meter, as named values and the
// remaining bytes as address ranges.
#include "cli_failure.h"
#include "command.h"
#include "platform/error.h"
#include "pontis/set_file/pontis_set_file.h"
#include "value_json.h"
#include "values/raw_value.h"

#include <QJsonArray>

namespace orvo::cli {

namespace {

// One side of the comparison: a label for the output, the bytes, and a mask in which a byte counts
// as set only when its mask byte is 0xFF.
struct Image {
    QString label;
    QByteArray data;
    QByteArray mask;

    // Past the end of either array a byte is unset, so a mask shorter than the data, or data
    // shorter than the mask, never reads out of range.
    bool marked(qint32 at) const {
        return at < mask.size() && at < data.size() && static_cast<quint8>(mask[at]) == 0xFF;
    }
    // True only when every byte from address to address+size-1 is marked; for address 20 and size
    // 2 both 20 and 21 must be. A size of 0 is always covered.
    bool covers(qint32 address, int size) const {
        for (qint32 at = address; at < address + size; ++at)
            if (!marked(at))
                return false;
        return true;
    }
};

// A file with no data or mask section gets an empty array, so nothing in it is marked and every
// variable shows as not set.
Image fileImage(const QString& path) {
    PontisSetFile file;
    try {
        file.ReadSetFile(path);
    } catch (const Error& e) {
        fail(BadInput, e.description()); // the reader names the file
    }
    return {path, file.section(SetFileParser::DataSection).value_or(QByteArray()),
            file.section(SetFileParser::MaskSection).value_or(QByteArray())};
}

// Reads each whole 16-byte page of the EEPROM through the session's read cycle, then marks every
// byte as set. With an EEPROM of 100 bytes, pages 0 to 5 are read, since page 6 would end at 111.
Image meterImage(CliSession& session, CliOutput& out) {
    const qint32 size = session.router().EEPROMSize();
    QList<qint32> pages;
    for (qint32 page = 0; page * 16 + 15 < size; ++page)
        pages << page;
    session.fillImage(pages, false, [&out](qint64 done, qint64 total) {
        out.progress(QStringLiteral("Reading"), done, total);
    });
    out.endProgress();
    return {QStringLiteral("meter"), session.router().eepromImage().left(size),
            QByteArray(size, '\xFF')};
}

// A set file names its type in bytes 12 to 15 (type number, memory map),
// marked or not, as the upload's type check reads them.
void loadFileType(CliSession& session, const Image& a) {
    // Only file A's type is used: it describes the variables for both sides, and the meter is
    // never woken for it.
    const std::optional<MeterTypeId> id = MeterSession::setFileTypeId(a.data);
    if (!id)
        fail(BadInput, a.label + QStringLiteral(" holds no type identification"));
    session.loadDefinitions(*id);
}

// The shown text when the image holds every byte of the value, otherwise "(not set)".
QString side(const Image& image, const CliVariable& v) {
    const values::VariableFormat& f = v.format;
    return image.covers(f.address, f.size) ? shownValue(image.data.mid(f.address, f.size), f)
                                           : QStringLiteral("(not set)");
}

// The same choice for the JSON document, with null standing for a value that is not set.
QJsonValue sideJson(const Image& image, const CliVariable& v) {
    const values::VariableFormat& f = v.format;
    return image.covers(f.address, f.size) ? plainValue(image.data.mid(f.address, f.size), f)
                                           : QJsonValue();
}

// A value set on one side only counts as a difference, and one set on neither side does not.
// Values set on both sides are compared as plain values, not as raw bytes.
bool differs(const Image& a, const Image& b, const CliVariable& v) {
    const values::VariableFormat& f = v.format;
    const bool inA = a.covers(f.address, f.size), inB = b.covers(f.address, f.size);
    if (!inA || !inB)
        return inA != inB;
    return plainValue(a.data.mid(f.address, f.size), f) !=
           plainValue(b.data.mid(f.address, f.size), f);
}

// A byte unmarked on both sides never differs. A byte marked on one side only always differs.
bool byteDiffers(const Image& a, const Image& b, qint32 at) {
    if (a.marked(at) != b.marked(at))
        return true;
    return a.marked(at) && a.data[at] != b.data[at];
}

int compare(CommandContext& c) {
    // With --meter only file A is named on the command line; otherwise both A and B are.
    const qsizetype wanted = c.againstMeter ? 1 : 2;
    if (c.arguments.size() != wanted)
        fail(BadInput, QStringLiteral("diff wants two set files, or one and --meter"));
    const Image a = fileImage(c.arguments[0]);
    c.run->setFile = c.arguments[0];
    // The session is built even for two files, because the variable names come from its
    // definitions.
    CliSession session(c.session);
    Image b;
    if (c.againstMeter) {
        session.connect();
        b = meterImage(session, c.out);
        // Only what the file holds: what an upload of it would change.
        b.mask = a.mask.left(b.data.size());
    } else {
        b = fileImage(c.arguments[1]);
        loadFileType(session, a);
    }
    QJsonArray named, ranges;
    // The longest of the four arrays, so that every byte either side could mark is visited.
    const qint32 length =
        qint32(std::max({a.data.size(), b.data.size(), a.mask.size(), b.mask.size()}));
    // Marks the bytes that belong to some EEPROM variable, so that the byte pass reports only what
    // no name accounts for.
    QByteArray covered(length, '\0');
    for (const CliVariable& v : session.variables()) {
        // RAM variables are skipped: both images hold EEPROM bytes.
        if (v.format.ram)
            continue;
        // The check against length keeps a variable that runs past every image from writing
        // outside covered.
        for (qint32 at = v.format.address; at < v.format.address + v.format.size && at < length;
             ++at)
            covered[at] = 1;
        if (!differs(a, b, v))
            continue;
        c.out.line(QStringLiteral("%1: %2 → %3").arg(v.name, side(a, v), side(b, v)));
        named.append(QJsonObject{{QStringLiteral("name"), v.name},
                                 {QStringLiteral("a"), sideJson(a, v)},
                                 {QStringLiteral("b"), sideJson(b, v)},
                                 {QStringLiteral("unit"), v.format.unit}});
    }
    // Groups consecutive differing bytes that no variable covers into one range. If 0x40, 0x41 and
    // 0x42 differ and 0x41 is covered, the output is two ranges: 0040-0040 and 0042-0042.
    for (qint32 at = 0; at < length; ++at) {
        if (covered[at] || !byteDiffers(a, b, at))
            continue;
        qint32 end = at;
        while (end + 1 < length && !covered[end + 1] && byteDiffers(a, b, end + 1))
            ++end;
        const auto hex = [](qint32 n) {
            return QStringLiteral("%1").arg(n, 4, 16, QLatin1Char('0')).toUpper();
        };
        c.out.line(QStringLiteral("bytes %1-%2 differ").arg(hex(at), hex(end)));
        ranges.append(QJsonObject{{QStringLiteral("from"), at}, {QStringLiteral("to"), end}});
        // The loop's ++at then resumes just after the range.
        at = end;
    }
    const bool same = named.isEmpty() && ranges.isEmpty();
    if (same)
        c.out.line(QStringLiteral("No differences"));
    if (c.out.json())
        c.out.document({{QStringLiteral("a"), a.label},
                        {QStringLiteral("b"), b.label},
                        {QStringLiteral("values"), named},
                        {QStringLiteral("bytes"), ranges}});
    return same ? Same : Different;
}

// Whatever stops the comparison is trouble, never "different".
int diff(CommandContext& c) {
    // Every CliFailure, including bad input such as a wrong argument count, is rethrown with the
    // Trouble status. Any other Error becomes Trouble as well.
    try {
        return compare(c);
    } catch (CliFailure& failure) {
        failure.status = Trouble;
        throw;
    } catch (const Error& e) {
        fail(Trouble, e.description());
    }
}

} // namespace

void addDiffCommand(std::vector<Command>& list) {
    list.push_back({QStringLiteral("diff"),
                    QStringLiteral("A [B | --meter]"),
                    QStringLiteral("The differences between two set files, or a set file and the "
                                   "meter; status 0 the same, 1 different, 2 trouble."),
                    {},
                    diff,
                    true});
}

} // namespace orvo::cli

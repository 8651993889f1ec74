/*
 * Parses set-file text line by line into a SetFileContent and refuses anything malformed with an
 * orvo::Error that names the line. Parser::run checks the magic first line, then feeds each later
 * line from nextLine to handle. handle dispatches on the line's form: integrity line, section
 * header, header setting, section setting or data row. At most one Section is open at a time, in
 * m_section. closeSection validates and stores it when a new header, the integrity line or the end
 * of text arrives, and finish checks that data and mask come as a pair of equal size.
 */
#include "pontis/set_file/set_file_parser.h"

#include "platform/error.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cctype>

namespace orvo {

namespace {

constexpr int BytesPerRow = 16;
constexpr char IntegrityPrefix[] = "---SHA256 ";
constexpr char IntegritySuffix[] = "---";
constexpr qsizetype HashDigits = 64;

[[noreturn]] void fail(int line, const QString& what) {
    throw Error(SetFileParser::FormatError, QStringLiteral("PontisSetFile"),
                QStringLiteral("Invalid set file, line %1: %2").arg(line).arg(what));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A hexadecimal number of 1 to maxDigits digits (at most 8).
std::optional<quint32> parseHex(QByteArrayView text, int maxDigits) {
    // Empty text is refused, so a missing value after '=' is an error rather than zero; eight
    // digits at most keep the value within 32 bits.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    quint32 value = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    return value;
}

QString hex(quint32 value, int width = 0) {
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// Quotes a piece of the file in an error message, shortened.
QString quoted(QByteArrayView text) {
    // At most 24 bytes are quoted, and longer text gets "...", so one long line cannot swamp the
    // message.
    constexpr qsizetype Shown = 24;
    QString shown = QString::fromLatin1(text.first(std::min(text.size(), Shown)));
    if (text.size() > Shown)
        shown += QStringLiteral("...");
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

QByteArrayView trimmedRight(QByteArrayView text) {
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

QByteArrayView trimmed(QByteArrayView text) {
    text = trimmedRight(text);
    while (!text.isEmpty() && text.front() == ' ')
        text = text.sliced(1);
    return text;
}

bool isName(QByteArrayView name) {
    if (name.isEmpty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

struct Line {
    QByteArrayView text; // without its line end
    qsizetype start = 0; // offset of its first byte in the file
    int number = 0;      // counted from 1, as editors show it
};

struct Section {
    int number = 0;
    int headerLine = 0;
    int sizeLine = 0;
    std::optional<quint32> size;
    bool hasStart = false;
    bool hasDefault = false;
    // The number of rows read so far; the next row's address must be rows * 16.
    quint32 rows = 0;
    QByteArray bytes;

    // Rows needed to cover size, rounded up: SIZE 21 (33 bytes) needs (33 + 15) / 16 = 3 rows. It
    // is only called once size is set.
    quint32 rowsNeeded() const { return (*size + BytesPerRow - 1) / BytesPerRow; }
    QString name() const { return QStringLiteral("$%1").arg(number); }
};

class Parser {
public:
    explicit Parser(const QByteArray& text) : m_text(text) {}
    SetFileContent run();

private:
    bool nextLine(Line& line);
    void handle(const Line& line);
    void headerSetting(int line, QByteArrayView text);
    void openSection(int line, QByteArrayView text);
    void sectionSetting(int line, QByteArrayView name, QByteArrayView value);
    void setSize(int line, QByteArrayView value);
    void setStart(int line, QByteArrayView value);
    void setDefault(int line, QByteArrayView value);
    void row(int line, QByteArrayView text);
    void rowBytes(int line, QByteArrayView text, quint32 address);
    void closeSection();
    void seal(const Line& line, QByteArrayView text);
    void finish();

    // A reference, so the parser must not outlive the text; parse builds and runs it in one
    // expression.
    const QByteArray& m_text;
    qsizetype m_pos = 0;
    int m_lineNumber = 0;
    SetFileContent m_content;
    std::optional<Section> m_section;
    int m_sectionLines[2] = {0, 0}; // header lines of $11 and $12, 0 when absent
    // SIZE lines of $11 and $12, stored when each closes, so a size mismatch can point at $12's
    // SIZE.
    int m_sizeLines[2] = {0, 0};
};

SetFileContent Parser::run() {
    if (m_text.isEmpty())
        fail(1, QStringLiteral("the file is empty; a set file begins with ") +
                    SetFileParser::magicLine());
    Line line;
    nextLine(line);
    if (trimmedRight(line.text) != SetFileParser::magicLine())
        fail(1, QStringLiteral("this is not a set file: it must begin with ") +
                    SetFileParser::magicLine());
    while (nextLine(line))
        handle(line);
    finish();
    // Without an integrity line the whole text counts as body, which ConvertSetFile then seals.
    if (!m_content.sealed)
        m_content.bodyLength = m_text.size();
    return m_content;
}

// Splits off the next line; only printable ASCII and CR LF line ends pass.
bool Parser::nextLine(Line& line) {
    if (m_pos >= m_text.size())
        return false;
    line.start = m_pos;
    line.number = ++m_lineNumber;
    qsizetype end = m_pos;
    // The scan stops at the first CR LF. A lone CR or LF, a byte outside printable ASCII, or a
    // line past MaxLineLength fails on the spot. The length test fires only on a character at
    // offset 256, so a line of exactly 256 characters passes.
    for (; end < m_text.size(); ++end) {
        const char c = m_text[end];
        if (c == '\r' && end + 1 < m_text.size() && m_text[end + 1] == '\n')
            break;
        if (c == '\r')
            fail(line.number,
                 QStringLiteral("a line ends with CR alone; set file lines end with CR LF"));
        if (c == '\n')
            fail(line.number,
                 QStringLiteral("a line ends with LF alone; set file lines end with CR LF"));
        if (c < 0x20 || c > 0x7E)
            fail(line.number, QStringLiteral("the character 0x%1 is not allowed")
                                  .arg(hex(static_cast<unsigned char>(c), 2)));
        if (end - m_pos >= SetFileParser::MaxLineLength)
            fail(line.number, QStringLiteral("the line is longer than %1 characters")
                                  .arg(SetFileParser::MaxLineLength));
    }
    line.text = QByteArrayView(m_text).sliced(m_pos, end - m_pos);
    // Skips the two bytes of CR LF. A last line without a line end leaves m_pos at the end, so the
    // next call returns false. A text ending in CR LF yields no empty last line.
    m_pos = end < m_text.size() ? end + 2 : end;
    return true;
}

void Parser::handle(const Line& line) {
    // Trailing blanks are dropped from every line, so blank lines are skipped anywhere, even after
    // the integrity line. A row's last byte may also be followed by blanks.
    const QByteArrayView text = trimmedRight(line.text);
    if (text.isEmpty())
        return;
    if (m_content.sealed)
        fail(line.number, QStringLiteral("text after the integrity line"));
    // The integrity prefix is tested before '$' and settings. With no open section, every other
    // line is a header setting. Inside a section, a line with '=' is a section setting and any
    // other line is a row.
    if (text.startsWith(IntegrityPrefix))
        seal(line, text);
    else if (text.startsWith('$'))
        openSection(line.number, text);
    else if (!m_section)
        headerSetting(line.number, text);
    else if (const qsizetype eq = text.indexOf('='); eq >= 0)
        sectionSetting(line.number, trimmed(text.first(eq)), trimmed(text.sliced(eq + 1)));
    else
        row(line.number, text);
}

void Parser::headerSetting(int line, QByteArrayView text) {
    const qsizetype eq = text.indexOf('=');
    // Without '=' the name is empty and isName refuses it, so eq is never negative when the value
    // is sliced below. The value keeps its case and may be empty.
    const QByteArrayView name = eq < 0 ? QByteArrayView() : trimmed(text.first(eq));
    if (!isName(name))
        fail(line, QStringLiteral("expected a setting (NAME = value) or a section ($11, $12), "
                                  "found ") +
                       quoted(text));
    const QString key = QString::fromLatin1(name).toUpper();
    if (m_content.settings.contains(key))
        fail(line, QStringLiteral("the setting %1 appears twice").arg(key));
    m_content.settings.insert(key, QString::fromLatin1(trimmed(text.sliced(eq + 1))));
}

void Parser::openSection(int line, QByteArrayView text) {
    closeSection();
    // The header must be exactly "$11" or "$12" once trailing blanks are trimmed; "$ 11" or "$011"
    // fail.
    const int number = text == "$11"   ? SetFileParser::DataSection
                       : text == "$12" ? SetFileParser::MaskSection
                                       : 0;
    if (number == 0)
        fail(line, QStringLiteral("unknown section %1; a set file has the sections $11 and $12")
                       .arg(quoted(text)));
    // Index 0 is $11 and 1 is $12. Storing the header line both marks the section as seen and
    // gives the first line for the duplicate message.
    int& seen = m_sectionLines[number - SetFileParser::DataSection];
    if (seen != 0)
        fail(line, QStringLiteral("the section $%1 appears twice (first on line %2)")
                       .arg(number)
                       .arg(seen));
    seen = line;
    m_section = Section{};
    m_section->number = number;
    m_section->headerLine = line;
}

void Parser::sectionSetting(int line, QByteArrayView name, QByteArrayView value) {
    const QString key = QString::fromLatin1(name).toUpper();
    const Section& s = *m_section;
    // Every setting of a section must come before its first row.
    if (s.rows > 0)
        fail(line, QStringLiteral("the setting %1 comes after the rows of %2")
                       .arg(quoted(name), s.name()));
    if (key == QLatin1String("SIZE"))
        setSize(line, value);
    else if (key == QLatin1String("START"))
        setStart(line, value);
    else if (key == QLatin1String("DEFAULT"))
        setDefault(line, value);
    else
        fail(line, QStringLiteral("unknown setting %1 in %2; a section has START, SIZE and DEFAULT")
                       .arg(quoted(name), s.name()));
}

void Parser::setStart(int line, QByteArrayView value) {
    Section& s = *m_section;
    if (s.hasStart)
        fail(line, QStringLiteral("START appears twice in %1").arg(s.name()));
    // An empty optional compares unequal to zero, so both text that is not hexadecimal and a
    // non-zero value fail; only spellings of zero such as "0" or "0000" pass.
    if (parseHex(value, 8) != 0u)
        fail(line, QStringLiteral("START %1 is not supported: a section starts at address 00")
                       .arg(quoted(value)));
    s.hasStart = true;
}

void Parser::setDefault(int line, QByteArrayView value) {
    Section& s = *m_section;
    if (s.hasDefault)
        fail(line, QStringLiteral("DEFAULT appears twice in %1").arg(s.name()));
    if (!parseHex(value, 2))
        fail(line, QStringLiteral("DEFAULT %1 is not a byte in hexadecimal").arg(quoted(value)));
    s.hasDefault = true;
}

void Parser::setSize(int line, QByteArrayView value) {
    Section& s = *m_section;
    if (s.size)
        fail(line, QStringLiteral("SIZE appears twice in %1").arg(s.name()));
    const std::optional<quint32> size = parseHex(value, 8);
    if (!size)
        fail(line, QStringLiteral("SIZE %1 is not a hexadecimal number of at most 8 digits")
                       .arg(quoted(value)));
    // 0x10000 bytes cover addresses 0000 to FFFF. SIZE 0 passes and then admits no row at all.
    if (*size > quint32(SetFileParser::MaxSize))
        fail(line, QStringLiteral("SIZE %1 is larger than %2, all a meter can address")
                       .arg(hex(*size), hex(SetFileParser::MaxSize)));
    s.size = size;
    s.sizeLine = line;
    s.bytes = QByteArray(qsizetype(*size), '\0');
}

void Parser::row(int line, QByteArrayView text) {
    Section& s = *m_section;
    if (!s.size)
        fail(line, QStringLiteral("a row of %1 before its SIZE").arg(s.name()));
    // Characters 4 and 5 are read only after the length test guarantees six characters.
    if (text.size() < 6 || text[4] != ':' || text[5] != ' ')
        fail(line, QStringLiteral("a row begins with a four-digit address and ': ', found ") +
                       quoted(text));
    const std::optional<quint32> address = parseHex(text.first(4), 4);
    if (!address)
        fail(line, QStringLiteral("the row address %1 is not four hexadecimal digits")
                       .arg(quoted(text.first(4))));
    // Checked before the address, so a surplus row is reported as lying beyond SIZE even when its
    // address is in sequence.
    if (s.rows >= s.rowsNeeded())
        fail(line, QStringLiteral("the row %1 lies beyond SIZE %2 of %3")
                       .arg(hex(*address, 4), hex(*s.size), s.name()));
    // Rows must run 0000, 0010, 0020 and so on, with no gap or reordering: the third row must say
    // 0020.
    const quint32 expected = s.rows * BytesPerRow;
    if (*address != expected)
        fail(line, QStringLiteral("the row address is %1 where %2 was expected")
                       .arg(hex(*address, 4), hex(expected, 4)));
    rowBytes(line, text.sliced(6), expected);
    ++s.rows;
}

// Sixteen two-digit bytes, each followed by one blank (the last blank may be
// missing). Bytes past SIZE in the last row are not kept.
void Parser::rowBytes(int line, QByteArrayView text, quint32 address) {
    Section& s = *m_section;
    int count = 0;
    // Each pass takes the text up to the next blank as one token, and count rises once per token.
    // Using pos <= size lets a last token without a trailing blank be read. Two blanks in a row
    // produce an empty token, which fails as not two digits.
    for (qsizetype pos = 0; pos <= text.size(); ++count) {
        qsizetype blank = text.indexOf(' ', pos);
        if (blank < 0)
            blank = text.size();
        const QByteArrayView token = text.sliced(pos, blank - pos);
        if (count == BytesPerRow)
            fail(line, QStringLiteral("a row holds 16 bytes, this one more"));
        const std::optional<quint32> value = token.size() == 2 ? parseHex(token, 2) : std::nullopt;
        if (!value)
            fail(line, QStringLiteral("byte %1 of the row, %2, is not two hexadecimal digits "
                                      "followed by one blank")
                           .arg(count + 1)
                           .arg(quoted(token)));
        const quint32 at = address + quint32(count);
        // With SIZE 21, the third row starts at 0x20. Only its first byte is kept and
        // mask-checked; the other fifteen need only be valid hex.
        if (at < *s.size) {
            if (s.number == SetFileParser::MaskSection && *value != 0 && *value != 0xFF)
                fail(line, QStringLiteral("mask byte %1 is %2; a mask byte is 00 or FF")
                               .arg(hex(at, 4), hex(*value, 2)));
            s.bytes[qsizetype(at)] = static_cast<char>(*value);
        }
        pos = blank + 1;
    }
    if (count != BytesPerRow)
        fail(line, QStringLiteral("a row holds 16 bytes, this one %1").arg(count));
}

void Parser::closeSection() {
    if (!m_section)
        return;
    const Section& s = *m_section;
    if (!s.size)
        fail(s.headerLine, QStringLiteral("%1 has no SIZE").arg(s.name()));
    if (s.rows < s.rowsNeeded())
        fail(s.sizeLine, QStringLiteral("SIZE %1 needs %2 rows, %3 has %4")
                             .arg(hex(*s.size))
                             .arg(s.rowsNeeded())
                             .arg(s.name())
                             .arg(s.rows));
    // This is the only place data and mask are set, so a section that fails its checks never
    // reaches the content.
    m_sizeLines[s.number - SetFileParser::DataSection] = s.sizeLine;
    (s.number == SetFileParser::DataSection ? m_content.data : m_content.mask) = s.bytes;
    m_section.reset();
}

void Parser::seal(const Line& line, QByteArrayView text) {
    // 10 prefix characters + 64 digits + 3 suffix characters = 77; sizeof counts the terminating
    // NUL, hence the - 1.
    const qsizetype length =
        qsizetype(sizeof IntegrityPrefix - 1) + HashDigits + qsizetype(sizeof IntegritySuffix - 1);
    if (text.size() != length || !text.endsWith(IntegritySuffix))
        fail(line.number, QStringLiteral("the integrity line is malformed"));
    // The hash covers every byte before this line, line ends included, which matches the body
    // sealedText passes to integrityLine.
    const QByteArray expected =
        SetFileParser::integrityLine(QByteArrayView(m_text).first(line.start));
    // Case-insensitive, so a hash written in lower-case hex still matches the upper-case digits
    // integrityLine produces.
    if (text.compare(expected, Qt::CaseInsensitive) != 0)
        fail(line.number, QStringLiteral("the file was changed after it was written: the integrity "
                                         "line does not match (delete that line to accept the "
                                         "change)"));
    closeSection();
    m_content.sealed = true;
    m_content.bodyLength = line.start;
}

void Parser::finish() {
    closeSection();
    const bool hasData = m_content.data.has_value(), hasMask = m_content.mask.has_value();
    // The error points at the header of whichever section is present.
    if (hasData != hasMask)
        fail(hasData ? m_sectionLines[0] : m_sectionLines[1],
             hasData ? QStringLiteral("$11 has no mask section $12 with it")
                     : QStringLiteral("$12 has no data section $11 with it"));
    // The byte counts equal the SIZE values, and the message points at $12's SIZE line.
    if (hasData && m_content.data->size() != m_content.mask->size())
        fail(m_sizeLines[1],
             QStringLiteral("SIZE %1 of $12 differs from SIZE %2 of $11")
                 .arg(hex(quint32(m_content.mask->size())), hex(quint32(m_content.data->size()))));
}

} // namespace

SetFileContent SetFileParser::parse(const QByteArray& text) {
    return Parser(text).run();
}

QByteArray SetFileParser::integrityLine(QByteArrayView body) {
    return IntegrityPrefix +
           QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toUpper() +
           IntegritySuffix;
}

} // namespace orvo

/*
 * Parses a definition file's lines into a clsDefinitionFile. Each line loses its comment, then "$"
 * lines become variables and "[" lines open a table. Other non-empty lines belong to the open
 * table: the first is its head, and the ones after it are rows. A table joins the file only when
 * it is closed by the next "$" or "[" line, or by the end of parse. Problems such as short
 * headers, full lists or extra fields never stop parsing; each one becomes a note that names its
 * line.
 */
#include "meter_description/definition_parser.h"

#include "meter_description/definition_file.h"
#include "meter_description/definition_limits.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_text.h"
#include "meter_description/definition_var.h"
#include "platform/error.h"

namespace orvo {

namespace {
// "[" and the nine characters after it, then the name, then "]".
constexpr qsizetype HeaderPrefix = 10;
// The shortest header the slice in openTable can take: 11 characters give an empty name.
constexpr qsizetype ShortestHeader = HeaderPrefix + 1;
} // namespace

DefinitionParser::DefinitionParser() : m_file(std::make_shared<clsDefinitionFile>()) {}

DefinitionParser::~DefinitionParser() = default;

void DefinitionParser::parse(const QStringList& lines) {
    for (const QString& raw : lines) {
        // The count goes up before the line is handled, so notes name the line being parsed.
        ++m_lineNumber;
        parseLine(stripDefinitionComment(raw));
    }
    // The last table has no following header to close it.
    closeTable();
}

void DefinitionParser::parseLine(const QString& line) {
    // A variable or a header closes any open table first. Other lines with no open table are
    // ignored.
    if (line.startsWith(QLatin1Char('$'))) {
        closeTable();
        parseVariable(line);
    } else if (line.startsWith(QLatin1Char('['))) {
        closeTable();
        openTable(line);
    } else if (m_table && !line.isEmpty()) {
        addTableLine(line);
    }
}

void DefinitionParser::parseVariable(const QString& line) {
    const QStringView body = QStringView(line).sliced(1);
    // The split is at the first "=", so "$A = 1=2" gives the name "A" and the value "1=2".
    const qsizetype eq = body.indexOf(QLatin1Char('='));
    if (eq < 0) {
        note(QStringLiteral("variable line without \"=\" skipped"));
        return;
    }
    auto var = std::make_shared<clsDefinitionVar>(trimSpaces(body.first(eq)).toString(),
                                                  trimSpaces(body.sliced(eq + 1)));
    // A full variable list raises; the variable is skipped with a note, and parsing goes on.
    try {
        m_file->addVar(std::move(var));
    } catch (const Error&) {
        note(QStringLiteral("more than %1 variables; variable skipped").arg(MaxDefinitionEntries));
    }
}

void DefinitionParser::openTable(const QString& line) {
    if (line.size() < ShortestHeader) {
        note(QStringLiteral("table header shorter than %1 characters; table skipped")
                 .arg(ShortestHeader));
        return;
    }
    m_table = std::make_shared<clsDefinitionTable>();
    // Drops the first 10 characters and the last one: a 14-character line gives a 3-character
    // name.
    m_table->setName(line.sliced(HeaderPrefix, line.size() - ShortestHeader));
    m_headSeen = false;
    // Kept because the table joins the file only when it is closed, and a note about it must name
    // its header line.
    m_tableLine = m_lineNumber;
}

void DefinitionParser::addTableLine(const QString& line) {
    if (m_headSeen)
        addRow(line);
    else
        setHead(line);
}

void DefinitionParser::setHead(const QString& line) {
    // Split no further than the columns kept: a huge head line costs nothing.
    QStringList head;
    bool dropped = false;
    // Returning false stops the split: the first field past MaxDefinitionEntries sets dropped and
    // ends it.
    forEachDefinitionField(line, [&](QStringView field) {
        dropped = head.size() == MaxDefinitionEntries;
        if (!dropped)
            head.append(field.toString());
        return !dropped;
    });
    // A head with no fields still gets one empty column.
    if (head.isEmpty())
        head.append(QString());
    if (dropped)
        note(QStringLiteral("head columns beyond %1 dropped").arg(MaxDefinitionEntries));
    m_table->setHead(head);
    m_headSeen = true;
}

void DefinitionParser::addRow(const QString& line) {
    const qsizetype columns = m_table->head().size();
    // Fields past the head are only counted here, to note them; the row itself is built by
    // addRowFromLine.
    if (countDefinitionFields(line, columns) > columns)
        note(QStringLiteral("fields beyond the head's %1 columns dropped").arg(columns));
    try {
        m_table->addRowFromLine(line);
    } catch (const Error&) {
        note(QStringLiteral("more than %1 rows in table \"%2\"; row skipped")
                 .arg(MaxDefinitionEntries)
                 .arg(m_table->name()));
    }
}

void DefinitionParser::closeTable() {
    if (!m_table)
        return;
    try {
        m_file->addTable(std::move(m_table));
    } catch (const Error&) {
        // The note names the header line, not the line that closed the table.
        note(m_tableLine,
             QStringLiteral("more than %1 tables; table skipped").arg(MaxDefinitionEntries));
    }
    m_table.reset();
}

void DefinitionParser::note(const QString& what) {
    note(m_lineNumber, what);
}

void DefinitionParser::note(qsizetype line, const QString& what) {
    // Every note reads "line N: text".
    m_notes.append(QStringLiteral("line %1: %2").arg(line).arg(what));
}

} // namespace orvo

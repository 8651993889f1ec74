/*
 * Turns a parsed definition file into JSON text, built by hand as UTF-8 bytes: the file's
 * variables first, then its tables with name, head and rows. Each append helper writes one JSON
 * value onto the end of a shared buffer, so the order of calls is the order of the output. Strings
 * are escaped in one place and values typed in another. A newline before each variable, table and
 * row keeps one item per line.
 */
#include "definition_json.h"

#include "meter_description/definition_file.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_var.h"

#include <QStringList>

namespace orvo::defs {

namespace {

void appendString(QByteArray& out, const QString& text) {
    out += '"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 0x20) {
            out += "\\u00";
            out += QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += QString(c).toUtf8();
        }
    }
    out += '"';
}

void appendValue(QByteArray& out, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
        out += QByteArray::number(value.toInt());
        break;
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    // Any other type is written as its string form, and so as a JSON string. This includes a
    // double and an empty QVariant.
    default:
        appendString(out, value.toString());
    }
}

void appendNamedValue(QByteArray& out, const clsDefinitionVar& var) {
    out += "{\"name\":";
    appendString(out, var.Name());
    out += ",\"value\":";
    appendValue(out, var.data());
    out += '}';
}

void appendRow(QByteArray& out, const clsDefinitionTableRow& row) {
    out += '[';
    for (qsizetype i = 0; i < row.varCount(); ++i) {
        if (i > 0)
            out += ',';
        appendNamedValue(out, *row.var(i));
    }
    out += ']';
}

void appendTable(QByteArray& out, const clsDefinitionTable& table) {
    out += "{\"name\":";
    appendString(out, table.Name());
    out += ",\"head\":[";
    const QStringList head = table.Head();
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (i > 0)
            out += ',';
        appendString(out, head[i]);
    }
    out += "],\"rows\":[";
    for (qsizetype i = 0; i < table.rowCount(); ++i) {
        // Each row starts on a line of its own, indented by two spaces. The head stays on the
        // table's line.
        out += i > 0 ? ",\n  " : "\n  ";
        appendRow(out, *table.rowAt(i));
    }
    out += "]}";
}

} // namespace

QByteArray definitionToJson(const clsDefinitionFile& file) {
    QByteArray out = "{\"variables\":[";
    bool first = true;
    for (const auto& var : file.variables()) {
        out += first ? "\n " : ",\n ";
        appendNamedValue(out, *var);
        first = false;
    }
    out += "],\n\"tables\":[";
    first = true;
    for (const auto& table : file.tables()) {
        out += first ? "\n " : ",\n ";
        appendTable(out, *table);
        first = false;
    }
    out += "]}\n";
    return out;
}

} // namespace orvo::defs

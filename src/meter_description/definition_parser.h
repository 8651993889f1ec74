#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace orvo {

class clsDefinitionFile;
class clsDefinitionTable;

// Builds a definition file from its lines. What cannot be built (a variable
// line without "=", a table header shorter than 11 characters, fields beyond
// the head, entries beyond the 16-bit counts) is left out and noted, one
// line of text per case, so that the loader keeps what it can.
class DefinitionParser {
public:
    DefinitionParser();
    ~DefinitionParser();

    void parse(const QStringList& lines);

    const std::shared_ptr<clsDefinitionFile>& file() const { return m_file; }
    const QStringList& notes() const { return m_notes; }

private:
    void parseLine(const QString& line);
    void parseVariable(const QString& line);
    void openTable(const QString& line);
    void addTableLine(const QString& line);
    void setHead(const QString& line);
    void addRow(const QString& line);
    void closeTable();
    void note(const QString& what);
    void note(qsizetype line, const QString& what);

    std::shared_ptr<clsDefinitionFile> m_file;
    std::shared_ptr<clsDefinitionTable> m_table; // the open table
    bool m_headSeen = false;
    qsizetype m_lineNumber = 0;
    qsizetype m_tableLine = 0;
    QStringList m_notes;
};

} // namespace orvo

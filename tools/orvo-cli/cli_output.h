#pragma once

#include <QJsonObject>
#include <QString>

namespace orvo::cli {

// Where a command's results go: text for people on standard output, or one
// JSON document for scripts. Progress goes to standard error, and only when
// that is a terminal.
//
// Reaching several meters at once, each meter's command prints through an
// output of its own: its lines carry a prefix (the link, then the serial
// number), its JSON document is kept for the call's one document, and there
// is no progress bar. Each line is written whole, so lines of meters do not
// mix.
class CliOutput {
public:
    explicit CliOutput(bool json);
    static CliOutput oneOfMany(bool json);

    bool json() const { return m_json; }
    // A line for people; dropped in JSON mode.
    void line(const QString& text);
    // The JSON document (a whole document, or one line of a stream).
    void document(const QJsonObject& object);
    void flush();

    // A progress bar "label [#####.....] done/total" on a terminal.
    void progress(const QString& label, qint64 done, qint64 total);
    void endProgress();

    // One of many: what each line starts with, and the document kept.
    void setPrefix(const QString& prefix) { m_prefix = prefix; }
    const QString& prefix() const { return m_prefix; }
    const QJsonObject& kept() const { return m_kept; }
    // A line for standard error, after the prefix.
    void problem(const QString& text) const;

    static void error(const QString& text);

private:
    bool m_json = false;
    bool m_terminal = false;
    bool m_progressShown = false;
    bool m_keep = false;
    QString m_prefix;
    QJsonObject m_kept;
};

} // namespace orvo::cli

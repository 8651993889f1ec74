#pragma once

#include <QJsonObject>
#include <QString>

namespace orvo::cli {

// Where a command's results go: text for people on standard output, or one
// JSON document for scripts. Progress goes to standard error, and only when
// that is a terminal.
class CliOutput {
public:
    explicit CliOutput(bool json);

    bool json() const { return m_json; }
    // A line for people; dropped in JSON mode.
    void line(const QString& text);
    // The JSON document (a whole document, or one line of a stream).
    void document(const QJsonObject& object);
    void flush();

    // A progress bar "label [#####.....] done/total" on a terminal.
    void progress(const QString& label, qint64 done, qint64 total);
    void endProgress();

    static void error(const QString& text);

private:
    bool m_json = false;
    bool m_terminal = false;
    bool m_progressShown = false;
};

} // namespace orvo::cli

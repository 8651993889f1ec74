/*
 * Routes a command's output by mode and role. Text lines go to standard output unless JSON is on.
 * JSON documents are written as one compact line each, or held in m_kept when the output is one of
 * many. Progress bars and error lines go to standard error. A bar is drawn with a carriage return,
 * so endProgress must clear it before other text reaches the same terminal line.
 */
#include "cli_output.h"

#include <QJsonDocument>
#include <cstdio>
#include <unistd.h>

namespace orvo::cli {

// isatty returns 1 only for a terminal, so a redirected standard error never receives progress
// bars.
CliOutput::CliOutput(bool json) : m_json(json), m_terminal(isatty(STDERR_FILENO) == 1) {}

CliOutput CliOutput::oneOfMany(bool json) {
    CliOutput out(json);
    out.m_terminal = false;
    // A kept document replaces any earlier one, so only the last document() call of a meter's
    // command survives for the combined output.
    out.m_keep = true;
    return out;
}

void CliOutput::line(const QString& text) {
    if (m_json)
        return;
    // Building the whole line before one fwrite keeps one meter's line from being split by
    // another's.
    const QByteArray bytes = (m_prefix + text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
}

void CliOutput::document(const QJsonObject& object) {
    if (m_keep) {
        m_kept = object;
        return;
    }
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
}

void CliOutput::flush() {
    std::fflush(stdout);
}

void CliOutput::progress(const QString& label, qint64 done, qint64 total) {
    if (!m_terminal || total <= 0)
        return;
    constexpr int Width = 30;
    // With done 45 and total 90 the bar has 15 '#' and 15 '.'; the total <= 0 check above keeps
    // this division from dividing by zero.
    const int filled = int(done * Width / total);
    const QString bar =
        QString(filled, QLatin1Char('#')) + QString(Width - filled, QLatin1Char('.'));
    const QByteArray text =
        QStringLiteral("\r%1 [%2] %3/%4").arg(label, bar).arg(done).arg(total).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
    std::fflush(stderr);
    m_progressShown = true;
}

void CliOutput::endProgress() {
    if (!m_progressShown)
        return;
    // The carriage return plus the ANSI erase-to-end-of-line sequence blanks the bar's line.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_progressShown = false;
}

void CliOutput::problem(const QString& text) const {
    error(m_prefix + text);
}

void CliOutput::error(const QString& text) {
    const QByteArray bytes = QStringLiteral("orvo-cli: %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace orvo::cli

#include "shell/display_guard.h"

#include <QList>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace orvo {

namespace {

// A message as Qt gave it; the context's texts are copied, since they are
// gone once the call returns.
struct Held {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QString g_program;
QList<Held> g_held;
QString g_reason; // Qt's own words on the display, when it had some

[[noreturn]] void giveUp(const QString& fatal) {
    QString reason = g_reason.isEmpty() ? fatal.section(QLatin1Char('\n'), 0, 0) : g_reason;
    std::fprintf(stderr,
                 "%s: the window needs a display: %s (orvo-cli reaches the meter without one)\n",
                 qPrintable(g_program), qPrintable(reason.trimmed()));
    std::fflush(stderr);
    // Qt is half made: nothing of it may run on the way out.
    std::_Exit(1);
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg)
        giveUp(text);
    if (qstrcmp(context.category, "qt.qpa.xcb") == 0 ||
        qstrcmp(context.category, "qt.qpa.wayland") == 0 ||
        text.contains(QLatin1String("display"), Qt::CaseInsensitive))
        g_reason = text;
    g_held.append({type, QByteArray(context.category), text});
}

} // namespace

DisplayGuard::DisplayGuard(QString program) {
    g_program = std::move(program);
    g_held.clear();
    g_reason.clear();
    m_previous = qInstallMessageHandler(hold);
}

DisplayGuard::~DisplayGuard() {
    release();
}

void DisplayGuard::release() {
    if (m_released)
        return;
    m_released = true;
    qInstallMessageHandler(m_previous);
    const QList<Held> held = std::exchange(g_held, {});
    for (const Held& h : held)
        qt_message_output(h.type, QMessageLogContext(nullptr, 0, nullptr, h.category.constData()),
                          h.text);
}

} // namespace orvo

/*
 * Routes the program's modal messages. showMessage picks an icon from the text when none is given,
 * then does one of three things: answers at once while messages are suppressed, hands the message
 * to the installed service, or prints it to standard error. The service and the suppression flag
 * are plain globals shared by every caller.
 */
#include "platform/message_box.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace orvo::platform {

namespace {
MessageBoxService* g_service = nullptr;
bool g_suppressed = false;
} // namespace

void setMessagesSuppressed(bool suppressed) {
    g_suppressed = suppressed;
}

QString defaultMessageTitle() {
    return QStringLiteral("ORVO");
}

MessageBoxService* messageBoxService() {
    return g_service;
}

void setMessageBoxService(MessageBoxService* service) {
    g_service = service;
}

MessageIcon standardIcon(const QString& text, MessageButtons buttons) {
    if (buttons == MessageButtons::YesNo)
        return MessageIcon::Question;
    // Matching is by the start of the text and is case-sensitive, so a text starting "couldn't"
    // gets the information icon.
    static const QStringList failures{
        QStringLiteral("Couldn't"),     QStringLiteral("Check for update failed"),
        QStringLiteral("Error"),        QStringLiteral("Lost connection"),
        QStringLiteral("Write failed"), QStringLiteral("Cannot"),
    };
    static const QStringList warnings{
        QStringLiteral("You have to chose"),
        QStringLiteral("The set file holds no settings"),
        QStringLiteral("Warning"),
    };
    const auto begins = [&text](const QStringList& starts) {
        return std::any_of(starts.begin(), starts.end(),
                           [&text](const QString& start) { return text.startsWith(start); });
    };
    if (begins(failures))
        return MessageIcon::Critical;
    if (begins(warnings))
        return MessageIcon::Warning;
    return MessageIcon::Information;
}

MessageResult showMessage(const QString& text, const QString& title, MessageButtons buttons,
                          MessageIcon icon) {
    if (icon == MessageIcon::None)
        icon = standardIcon(text, buttons);
    // Suppression is checked before the service, so nothing reaches it while the flag is set.
    if (g_suppressed)
        return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
    if (g_service)
        return g_service->show(text, title, buttons, icon);
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    // Without a service, a Yes/No question is answered No, the same as when messages are
    // suppressed.
    return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
}

} // namespace orvo::platform

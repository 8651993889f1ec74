#include "platform/message_box.h"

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

MessageResult showMessage(const QString& text, const QString& title, MessageButtons buttons,
                          MessageIcon icon) {
    if (g_suppressed)
        return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
    if (g_service)
        return g_service->show(text, title, buttons, icon);
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
}

} // namespace orvo::platform

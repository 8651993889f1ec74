#pragma once

#include <QString>

namespace orvo::platform {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class MessageResult { Ok, Yes, No };

// Every modal message of the program goes through this service, so that a
// test can record exactly what a user would have been shown.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MessageResult show(const QString& text, const QString& title, MessageButtons buttons,
                               MessageIcon icon) = 0;
};

// The program's default title for messages.
QString defaultMessageTitle();

// The installed service; without one, messages go to standard error and a
// question is answered No (nothing irreversible happens unattended).
MessageBoxService* messageBoxService();
void setMessageBoxService(MessageBoxService* service);

// While the program closes, no new message is shown: showMessage answers
// at once as if OK (or No) were pressed.
void setMessagesSuppressed(bool suppressed);

// The icon a message asked for with None gets, as desktops show them: a
// question for Yes and No, an error for a failure ("Couldn't ...", "Lost
// connection ...", "Error: ..."), a warning for what the user must mend,
// and information for the rest.
MessageIcon standardIcon(const QString& text, MessageButtons buttons);

MessageResult showMessage(const QString& text, const QString& title = defaultMessageTitle(),
                          MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::None);

} // namespace orvo::platform

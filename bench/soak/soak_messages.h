#pragma once

#include "platform/message_box.h"

#include <QStringList>

namespace orvo {

// Takes the place of message boxes in the soak: records what a person would
// have been shown and presses OK (or No).
class SoakMessages : public platform::MessageBoxService {
public:
    SoakMessages() { platform::setMessageBoxService(this); }
    ~SoakMessages() override { platform::setMessageBoxService(nullptr); }
    SoakMessages(const SoakMessages&) = delete;
    SoakMessages& operator=(const SoakMessages&) = delete;

    platform::MessageResult show(const QString& text, const QString&,
                                 platform::MessageButtons buttons, platform::MessageIcon) override {
        shown << text;
        return buttons == platform::MessageButtons::Ok ? platform::MessageResult::Ok
                                                       : platform::MessageResult::No;
    }

    QStringList shown;
};

} // namespace orvo

#pragma once

#include "platform/message_box.h"

namespace orvo {

// Shows the program's messages as real message boxes.
class MessageBoxDialog : public platform::MessageBoxService {
public:
    platform::MessageResult show(const QString& text, const QString& title,
                                 platform::MessageButtons buttons,
                                 platform::MessageIcon icon) override;
};

} // namespace orvo

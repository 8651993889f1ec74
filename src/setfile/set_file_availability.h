#pragma once

#include "comm/image_availability.h"
#include "setfile/set_file_document.h"

#include <memory>

namespace orvo {

// The bytes of the router's image that stand for something while a set file
// is open: the EEPROM bytes the file marks, and no RAM.
class SetFileAvailability : public ImageAvailability {
public:
    explicit SetFileAvailability(std::shared_ptr<const SetFileDocument> document)
        : m_document(std::move(document)) {}

    bool holds(qint32 address, qint32 length, bool ram) const override {
        return !ram && m_document->holds(address, length);
    }
    QString absentText(bool ram) const override {
        return ram ? QStringLiteral("No meter: a set file holds no live values")
                   : QStringLiteral("Not in the set file");
    }

private:
    std::shared_ptr<const SetFileDocument> m_document;
};

} // namespace orvo

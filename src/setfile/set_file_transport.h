#pragma once

#include "pontis/link/transport.h"
#include "setfile/set_file_document.h"

#include <memory>

namespace orvo {

// The link's transport while a set file is open instead of a meter: EEPROM
// reads are answered from the file's image (bytes it does not hold as FF),
// RAM reads with zeros that the router's availability keeps from being shown
// (SetFileAvailability), and EEPROM writes change the image and mark the
// bytes. The router, its read cycle and its queued writes run unchanged, so
// the plug-ins cannot tell a file from a meter.
class SetFileTransport : public Transport {
public:
    explicit SetFileTransport(std::shared_ptr<SetFileDocument> document);

    PontisReply setPowerMode(std::int16_t index) override;
    PontisReply readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                           bool repeat) override;
    PontisReply writeMemory(std::uint16_t address, const QByteArray& data, bool ram) override;
    void close() override {}
    QString description() const override;

private:
    std::shared_ptr<SetFileDocument> m_document;
};

} // namespace orvo

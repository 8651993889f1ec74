#pragma once

#include <QString>

namespace orvo {

// Which bytes of the router's image stand for something. With a meter every
// byte read does; with a set file open instead of a meter, only the bytes the
// file holds: RAM (live readings) never, EEPROM where the file's mask marks
// it. The router answers a read of bytes that stand for nothing as not
// available, so a plug-in shows them as absent and never as numbers, without
// knowing what is behind the router.
class ImageAvailability {
public:
    virtual ~ImageAvailability() = default;
    virtual bool holds(qint32 address, qint32 length, bool ram) const = 0;
    // Why the bytes are absent, the reply's errorString: "Not in the set file".
    virtual QString absentText(bool ram) const = 0;
};

} // namespace orvo

#pragma once

#include "platform/error.h"

#include <QString>

namespace orvo {

// A definition file that does not describe the meter: the connection or the
// command ends with its description(), which names the file.
class DescriptionFailure : public Error {
public:
    DescriptionFailure(QString file, QString reason);

    const QString& file() const { return m_file; }
    const QString& reason() const { return m_reason; }

private:
    QString m_file;
    QString m_reason;
};

} // namespace orvo

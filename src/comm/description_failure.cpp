#include "comm/description_failure.h"

namespace orvo {

namespace {

QString failureDescription(const QString& file, const QString& reason) {
    // A reason that names its file already says where.
    const QString where = reason.startsWith(file) ? QString() : file + QStringLiteral(": ");
    return QStringLiteral("Couldn't load the meter description: ") + where + reason;
}

} // namespace

DescriptionFailure::DescriptionFailure(QString file, QString reason)
    : Error(errnum::InvalidArgument, QStringLiteral("MeterSession"),
            failureDescription(file, reason)),
      m_file(std::move(file)), m_reason(std::move(reason)) {}

} // namespace orvo

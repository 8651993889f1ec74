#pragma once

#include "values/variable_format.h"

#include <QString>
#include <QVariant>

namespace kymo {

// One series of a trend: the memory-map variable it samples.
struct TrendChannel {
    QString name;
    QVariant variable; // kept: the meter may go before the plug-in
    orvo::values::VariableFormat format;
};

} // namespace kymo

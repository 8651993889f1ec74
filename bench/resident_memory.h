#pragma once

// Resident memory of this process, for the benchmarks' and the soak's memory
// figures.
#include <QByteArray>
#include <QFile>

namespace orvo::bench {

// VmRSS from /proc/self/status in KiB; 0 where it cannot be read.
inline double residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble();
    return 0;
}

} // namespace orvo::bench

#include "meter_faults.h"

#include "pontis/emulator_process.h"

#include <QStringList>

namespace orvo {

MeterFaults::MeterFaults(std::shared_ptr<SimulatedMeter> meter) : m_meter(std::move(meter)) {}

MeterFaults::MeterFaults(test::EmulatorProcess* emulator) : m_emulator(emulator) {}

QString MeterFaults::armBurst(std::mt19937& random) {
    // Mostly a few requests; now and then until cleared.
    const int count = random() % 5 == 0 ? -1 : int(1 + random() % 12);
    return m_emulator ? armEmulated(random, count) : armSimulated(random, count);
}

QString MeterFaults::armSimulated(std::mt19937& random, int count) {
    using Fault = SimulatedMeter::Fault;
    static const std::pair<Fault, const char*> kinds[] = {
        {Fault::TimeOut, "timeout"},     {Fault::Repeat, "repeat"},
        {Fault::WriteFail, "writefail"}, {Fault::Silent, "silent"},
        {Fault::InterfaceLost, "lost"},  {Fault::ReplyLost, "replylost"},
    };
    const auto& [fault, name] = kinds[random() % std::size(kinds)];
    m_meter->scheduleFault(fault, count);
    return QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(count);
}

QString MeterFaults::armEmulated(std::mt19937& random, int count) {
    const QString n = count < 0 ? QStringLiteral("always") : QString::number(count);
    // Late replies come after the reply time-out the soak sets (100 ms).
    static const QStringList lines = {
        "corrupt %1",
        "drop %1",
        "mute %1",
        "garbage %1",
        "delay 180 %1",
        "unplug",
        "unplug %1",
        "fault timeout %1",
        "fault repeat %1",
        "fault writefail %1",
        "fault replylost %1",
    };
    QString line = lines[int(random() % lines.size())];
    // The meter's own faults take -1 for "until reset"; an unplug on a later
    // request needs a number.
    if (line == QLatin1String("unplug"))
        ; // now
    else if (line.startsWith(QLatin1String("unplug")))
        line = line.arg(count < 0 ? 3 : count);
    else if (line.startsWith(QLatin1String("fault")))
        line = line.arg(count);
    else
        line = line.arg(n);
    if (line.startsWith(QLatin1String("unplug")))
        m_unplugged = true;
    command(line);
    return line;
}

bool MeterFaults::command(const QString& line) {
    const QString answer = m_emulator->command(line);
    if (answer.startsWith(QLatin1String("ok")))
        return true;
    m_error = QStringLiteral("zentor-emu answered \"%1\" to \"%2\"").arg(answer, line);
    return false;
}

bool MeterFaults::clear() {
    if (!m_emulator) {
        m_meter->resetFaults();
        return true;
    }
    if (!command(QStringLiteral("reset")))
        return false;
    // "unplug N" may not have come due: unplug now so that plug has a
    // closed port to open.
    if (m_unplugged) {
        m_unplugged = false;
        command(QStringLiteral("unplug"));
        return command(QStringLiteral("plug"));
    }
    return true;
}

} // namespace orvo

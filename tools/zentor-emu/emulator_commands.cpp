// The emulator's commands: one line each, answered with one line.
#include "meter_emulator.h"

#include "platform/error.h"

#include <QCoreApplication>

namespace orvo {

namespace {

// Every answer is a single line starting with "ok " or "error ", so the first word gives the
// outcome.
QString ok(const QString& what) {
    return QStringLiteral("ok ") + what;
}
QString failed(const QString& why) {
    return QStringLiteral("error ") + why;
}

// A count argument: absent is 1, "always" or -1 is until reset.
bool countArg(const QStringList& args, int index, int* count) {
    if (index >= args.size()) {
        *count = 1;
        return true;
    }
    if (args[index] == QLatin1String("always")) {
        *count = -1;
        return true;
    }
    bool isNumber = false;
    *count = args[index].toInt(&isNumber);
    return isNumber && *count >= -1;
}

// Returned by "help" and appended to the error for an unknown verb.
const char* const Help =
    "commands: corrupt [N] | drop [N] | mute [N] | garbage [N] | delay MS [N] | "
    "unplug [N|write|readback] | plug | "
    "fault timeout|repeat|writefail|silent|lost|replylost [N|always] | "
    "latency MS | pace on|off|RATE [FRAME] | max_read BYTES [refuse|reject] | "
    "poke ram|eeprom ADDRESS HEXBYTES | peek ram|eeprom ADDRESS LENGTH | reset | stats | quit";

} // namespace

// The line is split on spaces, with empty words dropped. Only the verb is lower-cased; the
// arguments stay as typed. The first matching verb wins, and an empty line gets a bare "ok ".
QString MeterEmulator::execute(const QString& command) {
    const QString line = command.trimmed();
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = w.value(0).toLower();
    using K = WireFaults::Kind;
    if (verb.isEmpty())
        return ok(QString());
    if (verb == QLatin1String("corrupt"))
        return wireCommand(K::Corrupt, w);
    if (verb == QLatin1String("drop"))
        return wireCommand(K::Drop, w);
    if (verb == QLatin1String("mute"))
        return wireCommand(K::Mute, w);
    if (verb == QLatin1String("garbage"))
        return wireCommand(K::Garbage, w);
    if (verb == QLatin1String("delay"))
        return wireCommand(K::Delay, w);
    if (verb == QLatin1String("unplug"))
        return unplugCommand(w);
    if (verb == QLatin1String("plug"))
        return plugCommand();
    // fault, latency and max_read are rebuilt as profile lines, so the profile reader checks them;
    // e.g. "fault silent 2" becomes "fault = silent 2".
    if (verb == QLatin1String("fault"))
        return profileCommand(QStringLiteral("fault = ") + w.mid(1).join(QLatin1Char(' ')));
    if (verb == QLatin1String("latency"))
        return profileCommand(QStringLiteral("latency = ") + w.mid(1).join(QLatin1Char(' ')));
    if (verb == QLatin1String("pace"))
        return paceCommand(w);
    if (verb == QLatin1String("max_read"))
        return profileCommand(QStringLiteral("max_read = ") + w.mid(1).join(QLatin1Char(' ')));
    // A poke needs at least four words: "poke ram 0x10 01 02" becomes "ram[0x10] = 01 02". With
    // fewer words it falls through to the unknown-command answer.
    if (verb == QLatin1String("poke") && w.size() >= 4)
        return profileCommand(
            QStringLiteral("%1[%2] = %3").arg(w[1], w[2], w.mid(3).join(QLatin1Char(' '))));
    if (verb == QLatin1String("peek"))
        return peekCommand(w);
    if (verb == QLatin1String("reset")) {
        m_wire.clear();
        m_meter.resetFaults();
        return ok(verb);
    }
    if (verb == QLatin1String("stats"))
        return statsCommand();
    if (verb == QLatin1String("quit")) {
        m_quitRequested = true;
        QCoreApplication::quit(); // ends a running event loop; ignored before one
        return ok(verb);
    }
    if (verb == QLatin1String("help"))
        return ok(QString::fromLatin1(Help));
    return failed(QStringLiteral("unknown command \"%1\"; %2").arg(line, QLatin1String(Help)));
}

// For delay the time is the first argument and the count the second; e.g. "delay 200 always" arms
// a 200 ms delay with count -1. Other kinds take the count first. The answer echoes the words
// joined by single spaces.
QString MeterEmulator::wireCommand(WireFaults::Kind kind, const QStringList& w) {
    int delayMs = 0, count = 1;
    const bool isDelay = kind == WireFaults::Kind::Delay;
    if (isDelay) {
        bool isNumber = false;
        delayMs = w.value(1).toInt(&isNumber);
        if (!isNumber || delayMs < 0)
            return failed(QStringLiteral("delay wants a time in milliseconds"));
    }
    if (!countArg(w, isDelay ? 2 : 1, &count))
        return failed(QStringLiteral("\"%1\" wants a count, -1 or \"always\"").arg(w[0]));
    m_wire.arm(kind, count, delayMs);
    return ok(w.join(QLatin1Char(' ')));
}

// "write" and "readback" arm an unplug on that event, and a positive number arms one after that
// many requests. No argument, or 0, unplugs now, and the answer is "ok unplug" even if the port
// was already closed.
QString MeterEmulator::unplugCommand(const QStringList& w) {
    const QString when = w.value(1).toLower();
    if (when == QLatin1String("write")) {
        m_wire.unplugOnWrite();
        return ok(w.join(QLatin1Char(' ')));
    }
    if (when == QLatin1String("readback")) {
        m_wire.unplugOnReadBack();
        return ok(w.join(QLatin1Char(' ')));
    }
    int after = 0;
    if (w.size() > 1) {
        bool isNumber = false;
        after = w[1].toInt(&isNumber);
        if (!isNumber || after < 0)
            return failed(QStringLiteral("unplug wants a number of requests, \"write\" or "
                                         "\"readback\""));
    }
    if (after > 0) {
        m_wire.unplugOnRequest(after);
        return ok(w.join(QLatin1Char(' ')));
    }
    if (m_port.isOpen())
        unplug(QStringLiteral("on command"));
    return ok(QStringLiteral("unplug"));
}

// An open port is left as it is and its path is reported. Otherwise the error text from plug
// becomes the answer.
QString MeterEmulator::plugCommand() {
    if (m_port.isOpen())
        return ok(QStringLiteral("plug ") + m_port.path());
    QString error;
    if (!plug(&error))
        return failed(error);
    return ok(QStringLiteral("plug ") + m_port.path());
}

// Meter faults and pokes take the profile's own syntax, so there is one
// reader for both.
QString MeterEmulator::profileCommand(const QString& line) {
    // The profile reader throws Error on a bad line; its description becomes the error answer.
    try {
        m_meter.loadProfileText(line, QStringLiteral("command"));
    } catch (const Error& e) {
        return failed(e.description());
    }
    // After each accepted line the emulated line takes its timing from the meter, so a pace or
    // latency change reaches the wire at once.
    m_line.setTiming(m_meter.lineTiming());
    return ok(line);
}

// "pace on" paces at the line rate of --baud and --line.
QString MeterEmulator::paceCommand(const QStringList& w) {
    // Only exactly "pace on" is expanded; with baud 9600 it becomes "pace = 9600 " followed by the
    // frame text. Anything else, "pace on 8N1" included, goes to the profile reader as written.
    if (w.size() == 2 && w[1].compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) {
        const SerialLine& line = m_options.port.line;
        return profileCommand(
            QStringLiteral("pace = %1 %2").arg(line.baudRate).arg(line.frameText()));
    }
    return profileCommand(QStringLiteral("pace = ") + w.mid(1).join(QLatin1Char(' ')));
}

QString MeterEmulator::peekCommand(const QStringList& w) {
    bool addressOk = false, lengthOk = false;
    const QString memory = w.value(1).toLower();
    // Base 0 lets the address and length be written in hex ("0x10") or octal ("020") as well as
    // decimal.
    const int address = w.value(2).toInt(&addressOk, 0);
    const int length = w.value(3).toInt(&lengthOk, 0);
    // The image is picked before the memory name is checked. Any name but ram selects the EEPROM,
    // and a wrong name is refused just below.
    const QByteArray& image = memory == QLatin1String("ram") ? m_meter.ram() : m_meter.eeprom();
    // The test address > size - length keeps address + length from overflowing. With 256 bytes and
    // length 8, address 248 is accepted and address 250 is refused.
    if ((memory != QLatin1String("ram") && memory != QLatin1String("eeprom")) || !addressOk ||
        !lengthOk || address < 0 || length < 1 || address > image.size() - length)
        return failed(QStringLiteral("peek ram|eeprom ADDRESS LENGTH, inside the memory"));
    return ok(QStringLiteral("peek ") + QString::fromLatin1(image.mid(address, length).toHex(' ')));
}

// Answers one line: the request counters, the meter's power mode, the port path (or "-" when
// unplugged) and the armed wire faults. The bytes carried each way and the line timing follow.
QString MeterEmulator::statsCommand() const {
    return ok(QStringLiteral("stats requests=%1 reads=%2 writes=%3 powermodes=%4 repeats=%5 "
                             "ignored=%6 mode=%7 port=%8 %9")
                  .arg(m_stats.requests)
                  .arg(m_stats.reads)
                  .arg(m_stats.writes)
                  .arg(m_stats.powerModes)
                  .arg(m_stats.repeatsAsked)
                  .arg(m_stats.ignored)
                  .arg(m_meter.powerMode())
                  .arg(m_port.isOpen() ? m_port.path() : QStringLiteral("-"))
                  .arg(m_wire.describe()) +
              QStringLiteral(" bytesin=%1 bytesout=%2 %3")
                  .arg(m_line.bytesIn())
                  .arg(m_line.bytesOut())
                  .arg(m_line.timing().describe()));
}

} // namespace orvo

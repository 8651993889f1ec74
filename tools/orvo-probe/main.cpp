// A small command-line look at a meter: wakes it, identifies it and prints
// what it reads, through the same router the workbench uses.
#include "comm/connection_router.h"
#include "meter_description/window_api.h"
#include "platform/error.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

using namespace orvo;

namespace {

// Each byte is cast to unsigned before formatting, so that bytes above 0x7F are not taken as
// negative. trimmed drops the trailing space, and empty input gives an empty string.
QString hexDump(const QByteArray& bytes) {
    QString text;
    for (const char b : bytes)
        text += LongToHex(static_cast<std::uint8_t>(b), 1) + QLatin1Char(' ');
    return text.trimmed();
}

int probe(QTextStream& out, int cycles) {
    clsConnectionRouter router;
    // Nothing is read unless this power mode change succeeds; a failure ends the probe with status
    // 1.
    const PontisReply woken = router.ChangePowerMode(1);
    if (woken.isErrorFlagged()) {
        out << "Couldn't connect to ORVO interface: " << woken.errorString() << " "
            << woken.DebugString() << Qt::endl;
        return 1;
    }
    const PontisReply id = router.ReadData(44, 4, true);
    // Exactly four bytes are required. An error flag or any other length counts as no
    // identification.
    if (id.isErrorFlagged() || id.data().size() != 4) {
        out << "No identification: " << id.errorString() << Qt::endl;
        return 1;
    }
    // Bytes 0 to 2 are the type number, byte 3 the memory-map number.
    out << "Meter type " << BytesToLong(id.data().left(3)) << ", memory map "
        << std::uint8_t(id.data()[3]) << Qt::endl;
    const PontisReply serial = router.ReadData(8, 4, false);
    out << "Serial number " << hexDump(serial.data()) << Qt::endl;
    // Each cycle reads four pages at offsets 0, 16, 32 and 48. A failed read prints its error, and
    // the loop goes on. The 500 ms pause comes only between cycles.
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (int page = 0; page < 4; ++page) {
            const PontisReply r = router.PersistantRead(16 * page, true);
            out << "RAM " << LongToHex(16 * page, 2) << ": "
                << (r.isErrorFlagged() ? r.errorString() : hexDump(r.data())) << Qt::endl;
        }
        if (cycle + 1 < cycles)
            QThread::msleep(500);
    }
    router.ChangePowerMode(0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // An Error thrown from the router ends the program with status 1 after its description is
    // printed.
    try {
        return probe(out, 3);
    } catch (const Error& e) {
        out << "Error: " << e.description() << Qt::endl;
        return 1;
    }
}

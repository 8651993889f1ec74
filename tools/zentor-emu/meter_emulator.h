#pragma once

#include "emulated_line.h"
#include "emulator_port.h"
#include "pontis/protocol/link_frame_decoder.h"
#include "pontis/protocol/link_request.h"
#include "pontis/simulated_meter/simulated_meter.h"
#include "wire_faults.h"

#include <QObject>
#include <QStringList>

namespace orvo {

// A simulated meter at the far end of a serial line: it reads request frames
// from its port, asks the meter model, and sends the answer back through the
// wire faults. Commands (from stdin or a test) arm faults, unplug and plug
// the port, and look into the meter.
class MeterEmulator : public QObject {
    Q_OBJECT

public:
    struct Options {
        EmulatorPort::Options port;
        QString profile;
        QString definitions; // resolves the profile's memory-map names
        std::uint8_t busAddress = 127;
        int latencyMs = -1; // -1: as the profile says
        bool pace = false;  // pace the line at port.line's rate
    };

    struct Stats {
        int requests = 0, reads = 0, writes = 0, powerModes = 0;
        int repeatsAsked = 0; // reads that came with the repeat flag set
        int ignored = 0;      // broken frames and frames for other addresses
    };

    explicit MeterEmulator(const Options& options, QObject* parent = nullptr);

    // Loads the profile and opens the port.
    bool start(QString* error);
    // Runs one command; the answer is a line starting "ok" or "error".
    QString execute(const QString& command);
    // "quit" was asked for: before the event loop runs, the caller ends.
    bool quitRequested() const { return m_quitRequested; }

    SimulatedMeter& meter() { return m_meter; }
    const Stats& stats() const { return m_stats; }
    const EmulatorPort& port() const { return m_port; }
    const EmulatedLine& line() const { return m_line; }

Q_SIGNALS:
    // Lines worth telling whoever runs the emulator: "port PATH", "unplugged WHY".
    void notice(const QString& line);

private:
    enum class Outcome { Reply, Silence, Unplug };

    void onReceived(const QByteArray& bytes);
    void serve(const LinkFrame& frame);
    Outcome answer(const LinkRequest& request, LinkFrame& reply);
    void send(const LinkFrame& reply);
    bool plug(QString* error);
    void unplug(const QString& why);

    QString wireCommand(WireFaults::Kind kind, const QStringList& args);
    QString unplugCommand(const QStringList& args);
    QString plugCommand();
    QString profileCommand(const QString& line);
    QString paceCommand(const QStringList& args);
    void applyLineOptions();
    QString peekCommand(const QStringList& args);
    QString statsCommand() const;

    Options m_options;
    EmulatorPort m_port;
    EmulatedLine m_line;
    SimulatedMeter m_meter;
    LinkFrameDecoder m_decoder;
    WireFaults m_wire;
    Stats m_stats;
    bool m_quitRequested = false;
};

} // namespace orvo

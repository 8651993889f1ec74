#pragma once

#include "line_cost.h"
#include "platform/recorded_messages.h"
#include "pontis/emulator_process.h"

#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <memory>

namespace orvo {
class mdiMain;
}

namespace orvo::bench {

class ReadLog;

// A registrant of pages that does nothing with its news, as a plug-in that
// shows values on a tab not in front would.
class PageSink : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void UpdateValue(const QList<qint32>& pages) { m_told += pages.size(); }

private:
    qint64 m_told = 0;
};

// The real main window with the shipped plug-ins, connected over the serial
// transport to zentor-emu paced at 115200 baud 8N1 behind the given adapter
// latency, with 40 more EEPROM pages read every cycle (four blocks of ten),
// on its own timers.
class SlowWindow {
public:
    SlowWindow();
    ~SlowWindow();
    SlowWindow(const SlowWindow&) = delete;
    SlowWindow& operator=(const SlowWindow&) = delete;

    // Connected, backed up, the tabs shown and every page read once; false
    // with *error otherwise.
    bool open(int latencyMs, QString* error);
    // Runs the event loop until that many more update ticks have ended;
    // false when they took over a minute.
    bool runTicks(int ticks);
    // The reads made since the last call.
    std::vector<Span> takeReads();
    test::EmulatorProcess& emulator() { return m_emulator; }
    // What the window showed in message boxes: a healthy run shows nothing.
    QStringList messages() const { return m_messages.texts(); }

private:
    bool connectMeter(QString* error);
    bool runUntil(const std::function<bool()>& done);

    QTemporaryDir m_data;
    platform::RecordedMessages m_messages;
    test::EmulatorProcess m_emulator;
    std::shared_ptr<ReadLog> m_reads;
    std::unique_ptr<mdiMain> m_window;
    PageSink m_sink;
};

} // namespace orvo::bench

#pragma once

#include "kymo/recording.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kymo {

class SampleStore;
class frmTrend;

// The trend's files: a recording of every sample to a CSV file of its own in
// the recordings folder, and exports of the span shown as CSV or as the
// chart's picture. Each says what it did on the window's line and, for a
// recording, on the status bar; the Record button follows the recording.
class TrendRecorder {
public:
    using Status = std::function<void(const QString&)>;
    TrendRecorder(frmTrend* window, Status status);
    ~TrendRecorder();
    TrendRecorder(const TrendRecorder&) = delete;
    TrendRecorder& operator=(const TrendRecorder&) = delete;

    // Beside the program's other data ("ORVO" in the data folder).
    static QString recordingsFolder();
    // Where an export dialog opens: where the last export of its kind went.
    static QString exportFolder(bool png);

    bool isOpen() const { return m_recording.isOpen(); }
    // A new file named after the meter's serial number and the time; a
    // second recording in the same second gets a number.
    bool start(const QString& serial, const QStringList& columns);
    void stop();
    // Ends a recording before the window goes, at disconnect.
    void endAtDisconnect();
    // One row; a row that cannot be written ends the recording.
    void record(qint64 time, const std::vector<double>& row);

    // The rows held as they came between from and to.
    bool exportCsv(const QString& chosen, const QStringList& columns, const SampleStore& store,
                   qint64 from, qint64 to);
    // The chart as it is drawn now.
    bool exportPng(const QString& chosen);

private:
    QString progress(const QString& text) const;
    void end(const QString& text);
    void say(const QString& text);

    QPointer<frmTrend> m_window;
    Status m_status;
    Recording m_recording;
};

} // namespace kymo

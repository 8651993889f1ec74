#pragma once

#include "kymo/frm_trend.h"
#include "kymo/sample_store.h"
#include "kymo/trend_channel.h"
#include "kymo/trend_recorder.h"
#include "kymo/trend_view.h"
#include "plugin_kit/plugin_contract.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace kymo {

// The trend plug-in: plots the memory-map variables named in its address
// name ("CO2;Temperature") over time, a sample of each every time the
// router tells it of a read, and records them to a CSV file on request.
class clsTrend : public orvo::plugin_kit::PluginContract {
    Q_OBJECT

public:
    explicit clsTrend(QObject* parent = nullptr);
    ~clsTrend() override;

    // The plug-in contract beyond the kit's.
    Q_INVOKABLE short setMeterSpec(QObject* o);

    // The user's actions, as the window's controls start them.
    Q_INVOKABLE bool StartRecording();
    Q_INVOKABLE void StopRecording();
    Q_INVOKABLE bool ExportCsv(const QString& path);
    Q_INVOKABLE bool ExportPng(const QString& path);

    // Not part of the contract: what stamps the samples, for tests and
    // replays. An object with "Now" (milliseconds since the epoch) called
    // by name; without one, the system clock.
    Q_INVOKABLE void Clock(QObject* clock) { m_clock = clock; }

private:
    clsTrend(frmTrend* window, QObject* parent);
    frmTrend* form() const { return static_cast<frmTrend*>(window()); }
    void update() override { sample(); }
    void showFailure(const QString& text) override { setMessage(text); }
    void ending() override;
    bool addChannel(QObject* meter, const QString& name, QString& why);
    QStringList names() const;
    QStringList columns() const;
    void registerReads();
    void sample();
    double read(const TrendChannel& channel) const;
    qint64 now() const;
    QString serialText() const;
    void status(const QString& text);
    void setMessage(const QString& text);
    void connectWindow();
    void askAndExport(bool png);
    QString nothingToExport() const;

    QVariant m_serial; // the serial-number variable, for file names
    std::vector<TrendChannel> m_channels;
    SampleStore m_store{0, 0, 1, 0};
    TrendView m_view;
    TrendRecorder m_recorder;
    QPointer<QObject> m_clock;
    qint64 m_lastSample = -1;
};

} // namespace kymo

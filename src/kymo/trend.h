#pragma once

#include "kymo/frm_trend.h"
#include "kymo/recording.h"
#include "kymo/sample_store.h"
#include "values/variable_format.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace kymo {

// The trend plug-in: plots the memory-map variables named in its address
// name ("CO2;Temperature") over time, a sample of each every time the
// router tells it of a read, and records them to a CSV file on request.
class clsTrend : public QObject {
    Q_OBJECT

public:
    explicit clsTrend(QObject* parent = nullptr);
    ~clsTrend() override;

    // The plug-in contract.
    Q_INVOKABLE short setMeterSpec(QObject* o);
    Q_INVOKABLE QObject* Connection() const { return m_connection; }
    Q_INVOKABLE void Connection(QObject* router) { m_connection = router; }
    Q_INVOKABLE void TabName(const QString& name) { m_tabName = name; }
    Q_INVOKABLE QString TabName() const { return m_tabName; }
    Q_INVOKABLE void AddressName(const QString& name) { m_addressName = name; }
    Q_INVOKABLE void PluginName(const QString& name);
    Q_INVOKABLE void X(qint32 x) { m_x = x; }
    Q_INVOKABLE void Y(qint32 y) { m_y = y; }
    Q_INVOKABLE void Height(qint32 height) { m_height = height; }
    Q_INVOKABLE void Width(qint32 width) { m_width = width; }
    Q_INVOKABLE void Parent(QObject* parent) { m_parent = parent; }
    Q_INVOKABLE QObject* Parent() const { return m_parent; }
    Q_INVOKABLE QObject* Frame() const;
    Q_INVOKABLE void Draw(QObject* o);
    Q_INVOKABLE void UpdateValue(const QVariant& Pages);
    Q_INVOKABLE void UpdateValue(const QVariant& Pages, const QVariant& Override);
    Q_INVOKABLE void KillMe();
    Q_INVOKABLE QString VersionName() const { return QStringLiteral("Kymo"); }
    Q_INVOKABLE QString VersionId() const { return QStringLiteral("2026-12-13"); }

    // The user's actions, as the window's controls start them.
    Q_INVOKABLE bool StartRecording();
    Q_INVOKABLE void StopRecording();
    Q_INVOKABLE bool ExportCsv(const QString& path);
    Q_INVOKABLE bool ExportPng(const QString& path);

    // Not part of the contract: what stamps the samples, for tests and
    // replays. An object with "Now" (milliseconds since the epoch) called
    // by name; without one, the system clock.
    Q_INVOKABLE void Clock(QObject* clock) { m_clock = clock; }
    frmTrend* window() const { return m_window.data(); }
    QStringList names() const;
    void redraw();
    // The span shown and its end (the newest sample unless paused or panned).
    qint64 visibleSpan() const { return m_span; }
    qint64 visibleEnd() const;

    static int alive();
    static QString recordingsFolder();

private:
    struct Channel {
        QString name;
        QVariant variable; // kept: the meter may go before the plug-in
        orvo::values::VariableFormat format;
    };

    bool addChannel(const QString& name, QString& why);
    void registerReads();
    void sample();
    double read(const Channel& channel) const;
    qint64 now() const;
    QString serialText() const;
    void setWindow(qint64 ms);
    void zoom(double factor);
    void pan(double fraction);
    void setView(qint64 from, qint64 to);
    void holdAt(qint64 end);
    void endRecording(const QString& text);
    void status(const QString& text);
    void setMessage(const QString& text);
    void showLatest(const QList<QList<QPointF>>& points, qint64 to);
    void connectWindow();
    void askAndExport(bool png);
    QString nothingToExport() const;
    static QString withEnding(const QString& path, const QString& ending);

    QPointer<frmTrend> m_window;
    QPointer<QObject> m_connection;
    QPointer<QObject> m_parent;
    QPointer<QObject> m_meter;
    QVariant m_serial; // the serial-number variable, for file names
    QString m_tabName;
    QString m_addressName;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_height = 0;
    std::int32_t m_width = 0;
    std::vector<Channel> m_channels;
    SampleStore m_store{0, 0, 1, 0};
    Recording m_recording;
    QPointer<QObject> m_clock;
    qint64 m_lastSample = -1;
    qint64 m_span = 10 * 60000;
    qint64 m_end = 0; // the end shown while paused
    bool m_paused = false;
};

} // namespace kymo

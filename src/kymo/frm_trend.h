#pragma once

#include "kymo/trend_chart.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QWidget>

namespace kymo {

// The trend plug-in's window: a frame captioned with the plug-in's name,
// the controls (window length, pause, zoom and pan on time, record, export),
// the chart, a line per series with its latest value and the window's
// minimum and maximum, and a line for what happened.
class frmTrend : public QWidget {
    Q_OBJECT

public:
    explicit frmTrend(QWidget* parent = nullptr);

    QGroupBox* freTrend() const { return m_freTrend; }
    QComboBox* cboWindow() const { return m_cboWindow; }
    QPushButton* cmdPause() const { return m_cmdPause; }
    QPushButton* cmdZoomIn() const { return m_cmdZoomIn; }
    QPushButton* cmdZoomOut() const { return m_cmdZoomOut; }
    QPushButton* cmdEarlier() const { return m_cmdEarlier; }
    QPushButton* cmdLater() const { return m_cmdLater; }
    QPushButton* cmdRecord() const { return m_cmdRecord; }
    QPushButton* cmdExportCsv() const { return m_cmdExportCsv; }
    QPushButton* cmdExportPng() const { return m_cmdExportPng; }
    TrendChart* chart() const { return m_chart; }
    QLabel* lblMessage() const { return m_lblMessage; }
    QLabel* lblSeries(int i) const { return m_series.value(i); }

    // The window lengths offered, in milliseconds; 10 minutes is chosen first.
    static QList<qint64> windowLengths();
    qint64 windowLength() const;
    // Shows a length the view took by zooming: its entry when it is one of
    // those offered, else one entry of its own; says nothing to windowChanged.
    void showLength(qint64 ms);
    void setSeries(const QList<TrendChart::Line>& lines);

Q_SIGNALS:
    void windowChanged(qint64 ms);

private:
    QGroupBox* m_freTrend;
    QComboBox* m_cboWindow;
    QPushButton* m_cmdPause;
    QPushButton* m_cmdZoomIn;
    QPushButton* m_cmdZoomOut;
    QPushButton* m_cmdEarlier;
    QPushButton* m_cmdLater;
    QPushButton* m_cmdRecord;
    QPushButton* m_cmdExportCsv;
    QPushButton* m_cmdExportPng;
    TrendChart* m_chart;
    QWidget* m_seriesRow;
    QList<QLabel*> m_series;
    QLabel* m_lblMessage;
};

} // namespace kymo

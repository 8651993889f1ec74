/*
 * Builds the trend window's widgets and layout and names each one for lookup. The window combo
 * holds the offered lengths at indices 0 to n-1, each with its milliseconds as item data, and at
 * most one extra entry at index n for a length reached by zooming. A pick by the user emits
 * windowChanged and drops that extra entry. showLength changes the combo with its signals blocked.
 * setSeries rebuilds the per-series labels and passes the lines on to the chart.
 */
#include "kymo/frm_trend.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kymo {

namespace {

// Creates a button with parent as its Qt parent, gives it an object name for lookup, and makes it
// checkable when asked.
QPushButton* button(const QString& text, const char* name, QWidget* parent,
                    bool checkable = false) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(checkable);
    return b;
}

// "10 min", "6 h"; a length zoomed to: "35 s", "2.5 min", "1.2 h".
QString lengthText(qint64 ms) {
    // The C locale writes a dot for decimals; 'g' with 3 digits gives 150000 ms as "2.5 min",
    // 35000 ms as "35 s" and 7200000 ms as "2 h".
    const QLocale c = QLocale::c();
    if (ms < 60000)
        return QStringLiteral("%1 s").arg(c.toString(double(ms) / 1000.0, 'g', 3));
    if (ms < 3600000)
        return QStringLiteral("%1 min").arg(c.toString(double(ms) / 60000.0, 'g', 3));
    return QStringLiteral("%1 h").arg(c.toString(double(ms) / 3600000.0, 'g', 3));
}

} // namespace

frmTrend::frmTrend(QWidget* parent)
    : QWidget(parent), m_freTrend(new QGroupBox(QStringLiteral("Trend"), this)),
      m_cboWindow(new QComboBox(m_freTrend)),
      m_cmdPause(button(QStringLiteral("Pause"), "cmdPause", m_freTrend, true)),
      m_cmdZoomIn(button(QStringLiteral("Zoom in"), "cmdZoomIn", m_freTrend)),
      m_cmdZoomOut(button(QStringLiteral("Zoom out"), "cmdZoomOut", m_freTrend)),
      m_cmdEarlier(button(QStringLiteral("<"), "cmdEarlier", m_freTrend)),
      m_cmdLater(button(QStringLiteral(">"), "cmdLater", m_freTrend)),
      m_cmdRecord(button(QStringLiteral("Record"), "cmdRecord", m_freTrend, true)),
      m_cmdExportCsv(button(QStringLiteral("Export CSV…"), "cmdExportCsv", m_freTrend)),
      m_cmdExportPng(button(QStringLiteral("Export PNG…"), "cmdExportPng", m_freTrend)),
      m_chart(new TrendChart(m_freTrend)), m_seriesRow(new QWidget(m_freTrend)),
      m_lblMessage(new QLabel(m_freTrend)) {
    setObjectName(QStringLiteral("frmTrend"));
    m_freTrend->setObjectName(QStringLiteral("freTrend"));
    m_cboWindow->setObjectName(QStringLiteral("cboWindow"));
    m_cboWindow->setAccessibleName(QStringLiteral("Window"));
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_cmdEarlier->setAccessibleName(QStringLiteral("Earlier"));
    m_cmdLater->setAccessibleName(QStringLiteral("Later"));
    // Each entry carries its length in ms as item data, which windowLength reads back.
    for (qint64 ms : windowLengths())
        m_cboWindow->addItem(lengthText(ms), ms);
    // 10 minutes is index 2 of the list.
    m_cboWindow->setCurrentIndex(int(windowLengths().indexOf(10 * 60000)));
    connect(m_cboWindow, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A length chosen from the list ends the one zoomed to.
        const int zoomed = int(windowLengths().size());
        if (index < zoomed && m_cboWindow->count() > zoomed)
            m_cboWindow->removeItem(zoomed);
        // The value read back is the item data of the new index, so a zoomed entry reports its own
        // length.
        Q_EMIT windowChanged(windowLength());
    });

    // Viewing above the chart; below it a full-width line per series (its
    // latest value and the window's range are the widest text here), then
    // recording and export.
    auto* controls = new QHBoxLayout;
    controls->addWidget(m_cboWindow);
    for (QPushButton* b : {m_cmdPause, m_cmdZoomIn, m_cmdZoomOut, m_cmdEarlier, m_cmdLater})
        controls->addWidget(b);
    controls->addStretch();
    // A layout built with the row as its parent installs itself there; later code reaches it
    // through layout().
    new QVBoxLayout(m_seriesRow);
    m_seriesRow->layout()->setContentsMargins(0, 0, 0, 0);
    m_seriesRow->layout()->setSpacing(0);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {m_cmdRecord, m_cmdExportCsv, m_cmdExportPng})
        bottom->addWidget(b);
    bottom->addStretch();

    auto* column = new QVBoxLayout(m_freTrend);
    column->setContentsMargins(6, 2, 6, 2);
    column->setSpacing(2);
    column->addLayout(controls);
    // A stretch of 1 gives the chart all the spare height.
    column->addWidget(m_chart, 1);
    column->addWidget(m_seriesRow);
    column->addLayout(bottom);
    column->addWidget(m_lblMessage);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_freTrend);
}

QList<qint64> frmTrend::windowLengths() {
    const qint64 minute = 60000;
    return {minute,      5 * minute,      10 * minute,     30 * minute,
            60 * minute, 6 * 60 * minute, 24 * 60 * minute};
}

qint64 frmTrend::windowLength() const {
    return m_cboWindow->currentData().toLongLong();
}

void frmTrend::showLength(qint64 ms) {
    // With signals blocked, the index changes below never reach the currentIndexChanged lambda, so
    // windowChanged stays silent and the extra entry must be removed here.
    const QSignalBlocker quiet(m_cboWindow);
    const int offered = int(windowLengths().indexOf(ms));
    const int zoomed = int(windowLengths().size());
    if (offered >= 0) {
        m_cboWindow->setCurrentIndex(offered);
        // A zoom back onto an offered length drops the extra entry.
        if (m_cboWindow->count() > zoomed)
            m_cboWindow->removeItem(zoomed);
        return;
    }
    // The extra entry is added once and then rewritten: zooming to 150000 ms, which is not
    // offered, puts "2.5 min" with 150000 at index 7.
    if (m_cboWindow->count() == zoomed)
        m_cboWindow->addItem(QString());
    m_cboWindow->setItemText(zoomed, lengthText(ms));
    m_cboWindow->setItemData(zoomed, ms);
    m_cboWindow->setCurrentIndex(zoomed);
}

void frmTrend::setSeries(const QList<TrendChart::Line>& lines) {
    // Deleting the old labels also takes them out of the row's layout.
    qDeleteAll(m_series);
    m_series.clear();
    for (int i = 0; i < lines.size(); ++i) {
        auto* label = new QLabel(lines[i].name, m_seriesRow);
        // The names follow the order of lines (lblSeries0, lblSeries1, …), matching lblSeries(i).
        label->setObjectName(QStringLiteral("lblSeries%1").arg(i));
        m_seriesRow->layout()->addWidget(label);
        m_series.append(label);
    }
    m_chart->setLines(lines);
}

} // namespace kymo

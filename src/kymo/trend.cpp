#include "kymo/trend.h"

#include "platform/error.h"
#include "platform/late_binding.h"
#include "platform/paths.h"
#include "platform/user_choices.h"
#include "plugin_kit/plugin_panel.h"
#include "values/raw_value.h"
#include "values/value_text.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QSignalBlocker>
#include <atomic>
#include <cmath>
#include <limits>

namespace kymo {

using namespace orvo::platform;
namespace values = orvo::values;

namespace {

std::atomic<int> g_alive{0};

constexpr qint64 Minute = 60000;
constexpr qint64 Day = 24 * 60 * Minute;
constexpr qint64 ShortestSpan = 10000; // as far as zooming in goes
constexpr qint64 BucketMs = 10000;     // history: min and max per 10 s
constexpr qint32 IntervalMs = 500;     // every read cycle
// Longer without a sample is a break in the line.
constexpr qint64 GapMs = 3 * IntervalMs;
constexpr int StatusPanel = 2; // the first panel for plug-ins
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
// The kinds of file exported, each remembered in its own folder.
const QString CsvKind = QStringLiteral("csv");
const QString PngKind = QStringLiteral("png");

bool flagged(const QVariant& reply, const char* member) {
    return getProperty(reply, QString::fromLatin1(member)).toInt() != 0;
}

QString columnTitle(const values::VariableFormat& format) {
    return format.unit.isEmpty() ? format.name
                                 : format.name + QStringLiteral(" (") + format.unit + u')';
}

} // namespace

clsTrend::clsTrend(QObject* parent) : QObject(parent), m_window(new frmTrend) {
    connectWindow();
    ++g_alive;
}

clsTrend::~clsTrend() {
    m_recording.close();
    delete m_window.data();
    --g_alive;
}

int clsTrend::alive() {
    return g_alive;
}

void clsTrend::connectWindow() {
    frmTrend* w = m_window;
    connect(w, &frmTrend::windowChanged, this, &clsTrend::setWindow);
    connect(w->cmdPause(), &QPushButton::toggled, this, [this](bool on) {
        m_end = on ? m_store.latestTime() : 0;
        m_paused = on;
        redraw();
    });
    connect(w->cmdZoomIn(), &QPushButton::clicked, this, [this] { zoom(0.5); });
    connect(w->cmdZoomOut(), &QPushButton::clicked, this, [this] { zoom(2.0); });
    connect(w->cmdEarlier(), &QPushButton::clicked, this, [this] { pan(-0.5); });
    connect(w->cmdLater(), &QPushButton::clicked, this, [this] { pan(0.5); });
    connect(w->chart(), &TrendChart::viewChanged, this, &clsTrend::setView);
    // Toggled, not clicked: keys and assistive tools toggle it too.
    connect(w->cmdRecord(), &QPushButton::toggled, this, [this](bool on) {
        if (on != m_recording.isOpen())
            on ? void(StartRecording()) : StopRecording();
    });
    connect(w->cmdExportCsv(), &QPushButton::clicked, this, [this] { askAndExport(false); });
    connect(w->cmdExportPng(), &QPushButton::clicked, this, [this] { askAndExport(true); });
}

// The dialog opens where the user exported last (else the documents folder);
// an empty window is not offered at all.
void clsTrend::askAndExport(bool png) {
    if (!nothingToExport().isEmpty()) {
        setMessage(nothingToExport());
        return;
    }
    const QString kind = png ? PngKind : CsvKind;
    const QString path = QFileDialog::getSaveFileName(
        m_window,
        png ? QStringLiteral("Export the chart") : QStringLiteral("Export the visible window"),
        UserChoices::folderFor(kind),
        png ? QStringLiteral("PNG images (*.png)") : QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    png ? ExportPng(path) : ExportCsv(path);
}

// Why an export would hold nothing: no sample in the window shown.
QString clsTrend::nothingToExport() const {
    bool any = false;
    const qint64 to = visibleEnd();
    m_store.forEachRow(to - m_span, to, [&any](qint64, const std::vector<double>&) { any = true; });
    return any ? QString() : QStringLiteral("Nothing to export: the window shown holds no samples");
}

short clsTrend::setMeterSpec(QObject* o) {
    m_meter = o;
    QStringList skipped;
    for (const QString& part : m_addressName.split(u';')) {
        const QString name = part.trimmed();
        QString why;
        if (!name.isEmpty() && !addChannel(name, why))
            skipped << name + QStringLiteral(" (") + why + u')';
    }
    if (m_channels.empty())
        return FlagFalse;
    m_serial = invoke(o, QStringLiteral("CheckCompatibility"), {QStringLiteral("SerialNumber")});
    m_store = SampleStore(int(m_channels.size()), m_span, BucketMs, Day);
    QList<TrendChart::Line> lines;
    for (const Channel& c : m_channels)
        lines.append({c.name, c.format.unit});
    if (m_window)
        m_window->setSeries(lines);
    if (!skipped.isEmpty()) {
        setMessage(QStringLiteral("Not shown: ") + skipped.join(QStringLiteral(", ")));
        // The list's title names what this meter lacks: name what is shown.
        if (m_window)
            m_window->freTrend()->setTitle(names().join(QStringLiteral(" and ")));
    }
    registerReads();
    return FlagTrue;
}

bool clsTrend::addChannel(const QString& name, QString& why) {
    QVariant variable = invoke(m_meter.data(), QStringLiteral("CheckCompatibility"), {name});
    if (!toObject(variable)) {
        why = QStringLiteral("not in this meter");
        return false;
    }
    try {
        values::VariableFormat format = values::readVariableFormat(toObject(variable), name);
        if (format.hex || format.bitMode) {
            why = QStringLiteral("not a number");
            return false;
        }
        m_channels.push_back(Channel{name, variable, format});
    } catch (const orvo::Error& e) {
        why = e.description();
        return false;
    }
    return true;
}

// Every page each variable touches, in every read cycle: a trend wants
// each value the meter gives, whatever interval its row asks for.
void clsTrend::registerReads() {
    for (const Channel& c : m_channels) {
        for (qint32 page = c.format.address / 16;
             page <= (c.format.address + c.format.size - 1) / 16; ++page)
            invoke(m_connection.data(), QStringLiteral("RegisterRead"),
                   {page, toFlag(c.format.ram), fromObject(this), IntervalMs});
    }
    // Read once for the recordings' file names.
    if (toObject(m_serial)) {
        const qint32 address = getProperty(m_serial, QStringLiteral("Address")).toInt();
        const bool ram = getProperty(m_serial, QStringLiteral("RAM")).toInt() != 0;
        invoke(m_connection.data(), QStringLiteral("RegisterRead"),
               {address / 16, toFlag(ram), fromObject(this), 0});
    }
}

void clsTrend::PluginName(const QString& name) {
    if (m_window)
        m_window->freTrend()->setTitle(name);
}

QObject* clsTrend::Frame() const {
    return m_window.data();
}

void clsTrend::Draw(QObject* o) {
    orvo::plugin_kit::showInPanel(m_window.data(), o, QRect(m_x, m_y, m_width, m_height),
                                  QStringLiteral("Kymo"));
}

void clsTrend::UpdateValue(const QVariant& Pages) {
    UpdateValue(Pages, QVariant());
}

// The read cycle goes on whatever happens here.
void clsTrend::UpdateValue(const QVariant&, const QVariant&) {
    try {
        sample();
    } catch (const std::exception& e) {
        setMessage(QString::fromLocal8Bit(e.what()));
    }
}

void clsTrend::sample() {
    if (m_channels.empty())
        return;
    const qint64 now = this->now();
    // Reads that failed are never told: the silence leaves a break, not a
    // line across it.
    if (m_lastSample >= 0 && now - m_lastSample > GapMs)
        m_store.appendGap(m_lastSample + 1);
    std::vector<double> row;
    row.reserve(m_channels.size());
    for (const Channel& c : m_channels)
        row.push_back(read(c));
    m_store.append(now, row);
    m_lastSample = now;
    if (m_recording.isOpen()) {
        if (m_recording.write(QDateTime::fromMSecsSinceEpoch(now), row))
            status(QStringLiteral("Recording %1 (%2)")
                       .arg(QFileInfo(m_recording.path()).fileName())
                       .arg(m_recording.rows()));
        else
            endRecording(QStringLiteral("Recording stopped: ") + m_recording.error());
    }
    if (!m_paused)
        redraw();
}

double clsTrend::read(const Channel& c) const {
    const QVariant reply = invoke(m_connection.data(), QStringLiteral("getDataFromMeter"),
                                  {c.format.address, qint16(c.format.size), toFlag(c.format.ram)});
    if (flagged(reply, "isErrorFlagged"))
        return Nan;
    const QByteArray bytes = getProperty(reply, QStringLiteral("data")).toByteArray();
    if (bytes.size() != c.format.size || bytes.size() > values::MaxNumberSize)
        return Nan;
    return values::scaled(values::rawFromBytes(bytes, c.format.isSigned), c.format);
}

qint64 clsTrend::now() const {
    if (m_clock)
        return invoke(m_clock.data(), QStringLiteral("Now")).toLongLong();
    return QDateTime::currentMSecsSinceEpoch();
}

QStringList clsTrend::names() const {
    QStringList out;
    for (const Channel& c : m_channels)
        out << c.name;
    return out;
}

qint64 clsTrend::visibleEnd() const {
    return m_paused && m_end > 0 ? m_end : m_store.latestTime();
}

void clsTrend::setWindow(qint64 ms) {
    m_span = std::clamp<qint64>(ms, ShortestSpan, Day);
    m_store.setFullSpan(m_span);
    redraw();
}

void clsTrend::zoom(double factor) {
    m_span = std::clamp<qint64>(qint64(double(m_span) * factor), ShortestSpan, Day);
    if (m_window)
        m_window->showLength(m_span);
    redraw();
}

// Moving in time holds the view where it was put.
void clsTrend::pan(double fraction) {
    holdAt(visibleEnd() + qint64(double(m_span) * fraction));
    redraw();
}

// The wheel or a drag on the chart: a view that still reaches the newest
// sample keeps following it, any other is held where it was put.
void clsTrend::setView(qint64 from, qint64 to) {
    if (m_channels.empty())
        return;
    m_span = std::clamp<qint64>(to - from, ShortestSpan, Day);
    if (m_window)
        m_window->showLength(m_span);
    // Within a pixel of the newest sample still reaches it.
    const qint64 pixel = m_window ? m_span / m_window->chart()->columns() : 0;
    if (to + pixel < m_store.latestTime())
        holdAt(to);
    else if (m_paused)
        m_end = m_store.latestTime();
    redraw();
}

void clsTrend::holdAt(qint64 end) {
    m_end = std::min<qint64>(end, m_store.latestTime());
    m_paused = true;
    if (m_window) {
        const QSignalBlocker quiet(m_window->cmdPause());
        m_window->cmdPause()->setChecked(true);
    }
}

void clsTrend::redraw() {
    if (!m_window || m_channels.empty())
        return;
    const qint64 to = visibleEnd();
    const qint64 from = to - m_span;
    const int columns = m_window->chart()->columns();
    QList<QList<QPointF>> points;
    for (int i = 0; i < int(m_channels.size()); ++i)
        points.append(m_store.reduced(i, from, to, columns));
    m_window->chart()->showPoints(points, from, to);
    showLatest(points, to);
}

// The latest value is the last row's, not the last point drawn: a column's
// last point may be its minimum or maximum.
void clsTrend::showLatest(const QList<QList<QPointF>>& points, qint64 to) {
    for (int i = 0; i < int(m_channels.size()); ++i) {
        QLabel* label = m_window->lblSeries(i);
        if (!label)
            continue;
        const auto& format = m_channels[std::size_t(i)].format;
        double low = Nan, high = Nan;
        const double latest = m_store.valueAt(i, to);
        for (const QPointF& p : points[i]) {
            if (std::isnan(p.y()))
                continue;
            low = std::isnan(low) ? p.y() : std::min(low, p.y());
            high = std::isnan(high) ? p.y() : std::max(high, p.y());
        }
        const auto text = [&format](double v) {
            return std::isnan(v) ? QStringLiteral("-")
                                 : values::withUnit(values::numberText(v), format);
        };
        label->setText(
            QStringLiteral("%1: %2  (min %3, max %4)")
                .arg(m_channels[std::size_t(i)].name, text(latest), text(low), text(high)));
    }
}

QString clsTrend::serialText() const {
    if (!toObject(m_serial) || !m_connection)
        return QString();
    try {
        const values::VariableFormat format = values::readVariableFormat(toObject(m_serial));
        const QVariant reply = invoke(m_connection.data(), QStringLiteral("getDataFromMeter"),
                                      {format.address, qint16(format.size), toFlag(format.ram)});
        if (flagged(reply, "isErrorFlagged"))
            return QString();
        const QByteArray bytes = getProperty(reply, QStringLiteral("data")).toByteArray();
        values::VariableFormat plain = format;
        plain.unit.clear();
        return values::shownText(bytes, plain, QLocale::c());
    } catch (const std::exception&) {
        return QString(); // a file name without it
    }
}

// Beside the program's other data ("ORVO" in the data folder).
QString clsTrend::recordingsFolder() {
    return dataFolder() + QStringLiteral("/ORVO/Recordings");
}

bool clsTrend::StartRecording() {
    if (m_recording.isOpen() || m_channels.empty())
        return m_recording.isOpen();
    const QString folder = recordingsFolder();
    QDir().mkpath(folder);
    QStringList columns;
    for (const Channel& c : m_channels)
        columns << columnTitle(c.format);
    // A second recording in the same second gets a number.
    const QString name = Recording::fileName(serialText(), QDateTime::currentDateTime());
    QString path = folder + u'/' + name;
    for (int n = 2; QFileInfo::exists(path) && n < 100; ++n)
        path = folder + u'/' + name.chopped(4) + QStringLiteral("-%1.csv").arg(n);
    const bool started = m_recording.open(path, columns);
    if (started)
        status(QStringLiteral("Recording %1 (0)").arg(QFileInfo(path).fileName()));
    else
        setMessage(QStringLiteral("Cannot record to %1: %2").arg(path, m_recording.error()));
    if (m_window)
        m_window->cmdRecord()->setChecked(started);
    return started;
}

void clsTrend::StopRecording() {
    if (m_recording.isOpen())
        endRecording(QStringLiteral("Recorded %1 (%2)")
                         .arg(QFileInfo(m_recording.path()).fileName())
                         .arg(m_recording.rows()));
}

void clsTrend::endRecording(const QString& text) {
    m_recording.close();
    if (m_window)
        m_window->cmdRecord()->setChecked(false);
    setMessage(text);
    status(text);
}

// A name typed without an ending gets the kind's.
QString clsTrend::withEnding(const QString& path, const QString& ending) {
    return QFileInfo(path).suffix().isEmpty() ? path + u'.' + ending : path;
}

// The rows held as they came in the visible window.
bool clsTrend::ExportCsv(const QString& chosen) {
    if (!nothingToExport().isEmpty()) {
        setMessage(nothingToExport());
        return false;
    }
    const QString path = withEnding(chosen, CsvKind);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setMessage(QStringLiteral("Cannot export: ") + file.errorString());
        return false;
    }
    QStringList columns{QStringLiteral("Time")};
    for (const Channel& c : m_channels)
        columns << columnTitle(c.format);
    file.write(Recording::line(columns));
    const qint64 to = visibleEnd();
    m_store.forEachRow(to - m_span, to, [&](qint64 time, const std::vector<double>& row) {
        QStringList fields{Recording::timeText(QDateTime::fromMSecsSinceEpoch(time))};
        for (double v : row)
            fields << Recording::valueText(v);
        file.write(Recording::line(fields));
    });
    if (!file.commit()) {
        setMessage(QStringLiteral("Cannot export: ") + file.errorString());
        return false;
    }
    setMessage(QStringLiteral("Exported ") + path);
    UserChoices::rememberFile(CsvKind, path);
    return true;
}

bool clsTrend::ExportPng(const QString& chosen) {
    if (!m_window)
        return false;
    if (!nothingToExport().isEmpty()) {
        setMessage(nothingToExport());
        return false;
    }
    const QString path = withEnding(chosen, PngKind);
    redraw();
    const bool saved = m_window->chart()->grab().save(path, "PNG");
    setMessage(saved ? QStringLiteral("Exported ") + path
                     : QStringLiteral("Cannot export the chart to ") + path);
    if (saved)
        UserChoices::rememberFile(PngKind, path);
    return saved;
}

// The status bar is the handler's; a host without one shows nothing.
void clsTrend::status(const QString& text) {
    if (!m_parent)
        return;
    try {
        invoke(m_parent.data(), QStringLiteral("SetStatus"), {qint16(StatusPanel), text});
    } catch (const orvo::Error&) {
    }
}

void clsTrend::setMessage(const QString& text) {
    if (m_window)
        m_window->lblMessage()->setText(text);
}

// At disconnect: the recording is ended whole before the window goes.
void clsTrend::KillMe() {
    if (m_recording.isOpen())
        endRecording(QStringLiteral("Recording ended at disconnect: %1 (%2)")
                         .arg(QFileInfo(m_recording.path()).fileName())
                         .arg(m_recording.rows()));
    delete m_window.data();
    m_connection = nullptr;
    m_parent = nullptr;
    m_meter = nullptr;
    m_serial = QVariant();
    m_channels.clear();
}

} // namespace kymo

/*
 * Ties the trend window to a meter. setMeterSpec turns the names in addressName into channels,
 * rebuilds the SampleStore for that many series and registers their reads in every cycle. sample
 * reads each channel from the connection's image, stores a row (after a break row when samples
 * stopped), passes it to the recorder and redraws unless the view is held. connectWindow routes
 * the controls to TrendView and TrendRecorder. Exports first check that the window shown holds
 * rows, then ask the host's FileDialog extension for a path.
 */
#include "kymo/trend.h"

#include "platform/error.h"
#include "platform/late_binding.h"
#include "plugin_kit/router_reads.h"
#include "values/raw_value.h"
#include "values/value_text.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace kymo {

using namespace orvo::platform;
namespace kit = orvo::plugin_kit;
namespace values = orvo::values;

namespace {

// A bucket keeps one minimum and maximum per series for each 10000 ms.
constexpr qint64 BucketMs = 10000; // history: min and max per 10 s
constexpr qint32 IntervalMs = 500; // every read cycle
// Longer without a sample is a break in the line.
constexpr qint64 GapMs = 3 * IntervalMs;
constexpr int StatusPanel = 2; // the first panel for plug-ins
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

QString columnTitle(const values::VariableFormat& format) {
    // A format with a unit gives "name (unit)", one without gives the name alone.
    return format.unit.isEmpty() ? format.name
                                 : format.name + QStringLiteral(" (") + format.unit + u')';
}

} // namespace

// Builds its own frmTrend and hands it to the main constructor.
clsTrend::clsTrend(QObject* parent) : clsTrend(new frmTrend, parent) {}

clsTrend::clsTrend(frmTrend* window, QObject* parent)
    : PluginContract(QStringLiteral("Kymo"), QStringLiteral("2026-12-13"), window,
                     window->freTrend(), parent),
      m_view(m_store, m_channels, window),
      m_recorder(window, [this](const QString& text) { status(text); }) {
    connectWindow();
}

// The window's controls call back into this object: they go first.
clsTrend::~clsTrend() {
    closeWindow();
}

void clsTrend::connectWindow() {
    frmTrend* w = form();
    connect(w, &frmTrend::windowChanged, this, [this](qint64 ms) { m_view.setSpan(ms); });
    connect(w->cmdPause(), &QPushButton::toggled, this, [this](bool on) { m_view.pause(on); });
    // Zoom in passes 0.5 and zoom out 2.0; the earlier and later buttons pan by -0.5 and 0.5.
    connect(w->cmdZoomIn(), &QPushButton::clicked, this, [this] { m_view.zoom(0.5); });
    connect(w->cmdZoomOut(), &QPushButton::clicked, this, [this] { m_view.zoom(2.0); });
    connect(w->cmdEarlier(), &QPushButton::clicked, this, [this] { m_view.pan(-0.5); });
    connect(w->cmdLater(), &QPushButton::clicked, this, [this] { m_view.pan(0.5); });
    connect(w->chart(), &TrendChart::viewChanged, this,
            [this](qint64 from, qint64 to) { m_view.setRange(from, to); });
    // Toggled, not clicked: keys and assistive tools toggle it too.
    connect(w->cmdRecord(), &QPushButton::toggled, this, [this](bool on) {
        // Acts only when the button and the recorder disagree, so setting the button to the
        // recorder's state does nothing; StartRecording's result is discarded here.
        if (on != m_recorder.isOpen())
            on ? void(StartRecording()) : StopRecording();
    });
    connect(w->cmdExportCsv(), &QPushButton::clicked, this, [this] { askAndExport(false); });
    connect(w->cmdExportPng(), &QPushButton::clicked, this, [this] { askAndExport(true); });
}

// The host's file dialog (a plug-in shows none of its own) opens where the
// user exported last; an empty window is not offered at all.
void clsTrend::askAndExport(bool png) {
    if (!nothingToExport().isEmpty()) {
        setMessage(nothingToExport());
        return;
    }
    std::optional<QVariant> path;
    try {
        // The arguments are a flag, the title, a "description|pattern" filter and the folder of
        // the last export.
        path = callExtension(
            QStringLiteral("FileDialog"),
            {FlagTrue,
             png ? QStringLiteral("Export the chart") : QStringLiteral("Export the visible window"),
             png ? QStringLiteral("PNG images (*.png)|*.png")
                 : QStringLiteral("CSV files (*.csv)|*.csv"),
             TrendRecorder::exportFolder(png)});
    } catch (const orvo::Error& e) {
        setMessage(QStringLiteral("Cannot export: ") + e.description());
        return;
    }
    // No value at all means the host has no FileDialog extension.
    if (!path) {
        setMessage(QStringLiteral("Cannot export: this program offers plug-ins no file dialog"));
        return;
    }
    // An empty path is treated as a cancel.
    if (path->toString().isEmpty())
        return; // cancelled
    png ? ExportPng(path->toString()) : ExportCsv(path->toString());
}

// Why an export would hold nothing: no sample in the window shown.
QString clsTrend::nothingToExport() const {
    bool any = false;
    const qint64 to = m_view.end();
    // Only rows still held as they came count: a window lying wholly in bucketed history counts as
    // empty.
    m_store.forEachRow(to - m_view.span(), to,
                       [&any](qint64, const std::vector<double>&) { any = true; });
    return any ? QString() : QStringLiteral("Nothing to export: the window shown holds no samples");
}

short clsTrend::setMeterSpec(QObject* o) {
    QStringList skipped;
    // Names are split on ';' and trimmed, and empty ones are skipped, so "A; ;B" gives A and B.
    for (const QString& part : addressName().split(u';')) {
        const QString name = part.trimmed();
        QString why;
        if (!name.isEmpty() && !addChannel(o, name, why))
            skipped << name + QStringLiteral(" (") + why + u')';
    }
    // With no usable channel nothing is registered and the spec is refused.
    if (m_channels.empty())
        return FlagFalse;
    m_serial = compatibleVariable(o, QStringLiteral("SerialNumber"));
    // A new store replaces any samples held, sized to the channels, with the view's span and the
    // longest span as its history.
    m_store = SampleStore(int(m_channels.size()), m_view.span(), BucketMs, TrendView::LongestSpan);
    QList<TrendChart::Line> lines;
    for (const TrendChannel& c : m_channels)
        lines.append({c.name, c.format.unit});
    if (form())
        form()->setSeries(lines);
    if (!skipped.isEmpty()) {
        setMessage(QStringLiteral("Not shown: ") + skipped.join(QStringLiteral(", ")));
        // The list's title names what this meter lacks: name what is shown.
        if (form())
            form()->freTrend()->setTitle(names().join(QStringLiteral(" and ")));
    }
    registerReads();
    return FlagTrue;
}

bool clsTrend::addChannel(QObject* meter, const QString& name, QString& why) {
    QVariant variable = compatibleVariable(meter, name);
    // No object behind the variable means the meter has no such name.
    if (!toObject(variable)) {
        why = QStringLiteral("not in this meter");
        return false;
    }
    try {
        values::VariableFormat format = values::readVariableFormat(toObject(variable), name);
        // Hex and bit-mode variables are refused.
        if (format.hex || format.bitMode) {
            why = QStringLiteral("not a number");
            return false;
        }
        m_channels.push_back(TrendChannel{name, variable, format});
    } catch (const orvo::Error& e) {
        why = e.description();
        return false;
    }
    return true;
}

// In every read cycle: a trend wants each value the meter gives, whatever
// interval its row asks for.
void clsTrend::registerReads() {
    // Each channel is read every 500 ms; the serial is registered below with an interval of 0.
    for (const TrendChannel& c : m_channels)
        kit::registerReads(connection(), c.format.address, c.format.size, c.format.ram, this,
                           IntervalMs);
    // Read once for the recordings' file names.
    if (toObject(m_serial)) {
        const qint32 address = getProperty(m_serial, QStringLiteral("Address")).toInt();
        const int size = getProperty(m_serial, QStringLiteral("Size")).toInt();
        const bool ram = getProperty(m_serial, QStringLiteral("RAM")).toInt() != 0;
        kit::registerReads(connection(), address, size, ram, this, 0);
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
    for (const TrendChannel& c : m_channels)
        row.push_back(read(c));
    m_store.append(now, row);
    m_lastSample = now;
    m_recorder.record(now, row);
    if (!m_view.held())
        m_view.draw();
}

double clsTrend::read(const TrendChannel& c) const {
    const kit::ImageRead read =
        kit::readImage(connection(), c.format.address, c.format.size, c.format.ram);
    // NaN when the image does not hold the whole value or it is longer than MaxNumberSize.
    if (!read.holds(c.format.size) || read.bytes.size() > values::MaxNumberSize)
        return Nan;
    return values::scaled(values::rawFromBytes(read.bytes, c.format.isSigned), c.format);
}

qint64 clsTrend::now() const {
    // A clock object, when set, gives the time through its late-bound Now; otherwise the system
    // clock does.
    if (m_clock)
        return invoke(m_clock.data(), QStringLiteral("Now")).toLongLong();
    return QDateTime::currentMSecsSinceEpoch();
}

QStringList clsTrend::names() const {
    QStringList out;
    for (const TrendChannel& c : m_channels)
        out << c.name;
    return out;
}

QStringList clsTrend::columns() const {
    QStringList out;
    for (const TrendChannel& c : m_channels)
        out << columnTitle(c.format);
    return out;
}

QString clsTrend::serialText() const {
    // No serial object or no connection gives an empty serial.
    if (!toObject(m_serial) || !connection())
        return QString();
    try {
        const values::VariableFormat format = values::readVariableFormat(toObject(m_serial));
        const kit::ImageRead read =
            kit::readImage(connection(), format.address, format.size, format.ram);
        if (read.failed)
            return QString();
        values::VariableFormat plain = format;
        // The unit is cleared so the text holds the value alone.
        plain.unit.clear();
        return values::shownText(read.bytes, plain, QLocale::c());
    } catch (const std::exception&) {
        return QString(); // a file name without it
    }
}

bool clsTrend::StartRecording() {
    // Without channels there is nothing to record.
    if (m_channels.empty())
        return false;
    return m_recorder.start(serialText(), columns());
}

void clsTrend::StopRecording() {
    m_recorder.stop();
}

bool clsTrend::ExportCsv(const QString& path) {
    if (!nothingToExport().isEmpty()) {
        setMessage(nothingToExport());
        return false;
    }
    const qint64 to = m_view.end();
    // Exports the rows from the view's end minus its span to its end.
    return m_recorder.exportCsv(path, columns(), m_store, to - m_view.span(), to);
}

bool clsTrend::ExportPng(const QString& path) {
    if (!form())
        return false;
    if (!nothingToExport().isEmpty()) {
        setMessage(nothingToExport());
        return false;
    }
    // Redraws first so the image holds the latest samples even while the view is held.
    m_view.draw();
    return m_recorder.exportPng(path);
}

// The status bar is the handler's; a host without one shows nothing.
void clsTrend::status(const QString& text) {
    if (!handler())
        return;
    try {
        // Panel 2; an error from the handler is swallowed.
        invoke(handler(), QStringLiteral("SetStatus"), {qint16(StatusPanel), text});
    } catch (const orvo::Error&) {
    }
}

void clsTrend::setMessage(const QString& text) {
    if (form())
        form()->lblMessage()->setText(text);
}

// At disconnect: the recording is ended whole before the window goes.
void clsTrend::ending() {
    // The recording ends before the channels are cleared.
    m_recorder.endAtDisconnect();
    m_serial = QVariant();
    m_channels.clear();
}

} // namespace kymo

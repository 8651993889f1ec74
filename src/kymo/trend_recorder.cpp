/*
 * Writes a trend's files: a running CSV recording and one-off exports. start opens a Recording in
 * the recordings folder, and record adds a row to it while it is open. stop, endAtDisconnect and a
 * failed write each close it through end, which unchecks the Record button and reports the text.
 * exportCsv writes the store's rows between two times, and exportPng saves a picture of the
 * window's chart. Messages go to the window's message line only while the window still exists, and
 * recording progress also goes to the status callback.
 */
#include "kymo/trend_recorder.h"

#include "kymo/frm_trend.h"
#include "kymo/sample_store.h"
#include "platform/paths.h"
#include "platform/user_choices.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kymo {

using orvo::platform::UserChoices;

namespace {

// The kinds of file exported, each remembered in its own folder.
const QString CsvKind = QStringLiteral("csv");
const QString PngKind = QStringLiteral("png");

// A name typed without an ending gets the kind's.
QString withEnding(const QString& path, const QString& ending) {
    // "trend" becomes "trend.csv", while "trend.txt" is kept as typed.
    return QFileInfo(path).suffix().isEmpty() ? path + u'.' + ending : path;
}

} // namespace

TrendRecorder::TrendRecorder(frmTrend* window, Status status)
    : m_window(window), m_status(std::move(status)) {}

// An open recording is closed when the recorder goes.
TrendRecorder::~TrendRecorder() {
    m_recording.close();
}

QString TrendRecorder::recordingsFolder() {
    return orvo::platform::dataFolder() + QStringLiteral("/ORVO/Recordings");
}

QString TrendRecorder::exportFolder(bool png) {
    return UserChoices::folderFor(png ? PngKind : CsvKind);
}

// "Recording 0012D687_20261213-101500.csv (19)"
QString TrendRecorder::progress(const QString& text) const {
    return QStringLiteral("%1 %2 (%3)")
        .arg(text, QFileInfo(m_recording.path()).fileName())
        .arg(m_recording.rows());
}

bool TrendRecorder::start(const QString& serial, const QStringList& columns) {
    // A second start while recording keeps the current file and reports success.
    if (m_recording.isOpen())
        return true;
    const QString folder = recordingsFolder();
    QDir().mkpath(folder);
    const QString name = Recording::fileName(serial, QDateTime::currentDateTime());
    QString path = folder + u'/' + name;
    // chopped(4) removes the four characters of ".csv": if "X.csv" exists, "X-2.csv", "X-3.csv"
    // and so on up to "X-99.csv" are tried.
    for (int n = 2; QFileInfo::exists(path) && n < 100; ++n)
        path = folder + u'/' + name.chopped(4) + QStringLiteral("-%1.csv").arg(n);
    const bool started = m_recording.open(path, columns);
    if (started)
        m_status(progress(QStringLiteral("Recording")));
    else
        say(QStringLiteral("Cannot record to %1: %2").arg(path, m_recording.error()));
    // The button shows the result, so a failed start unchecks a button the person has just
    // pressed.
    if (m_window)
        m_window->cmdRecord()->setChecked(started);
    return started;
}

void TrendRecorder::stop() {
    // The text is made before end closes the file, so it names the file just recorded and its row
    // count.
    if (m_recording.isOpen())
        end(progress(QStringLiteral("Recorded")));
}

void TrendRecorder::endAtDisconnect() {
    if (m_recording.isOpen())
        end(progress(QStringLiteral("Recording ended at disconnect:")));
}

void TrendRecorder::record(qint64 time, const std::vector<double>& row) {
    if (!m_recording.isOpen())
        return;
    // A failed write ends the recording and shows the file's error.
    if (m_recording.write(QDateTime::fromMSecsSinceEpoch(time), row))
        m_status(progress(QStringLiteral("Recording")));
    else
        end(QStringLiteral("Recording stopped: ") + m_recording.error());
}

// The button is unchecked here as well, so every way a recording ends, including a failed write,
// clears it.
void TrendRecorder::end(const QString& text) {
    m_recording.close();
    if (m_window)
        m_window->cmdRecord()->setChecked(false);
    say(text);
    m_status(text);
}

bool TrendRecorder::exportCsv(const QString& chosen, const QStringList& columns,
                              const SampleStore& store, qint64 from, qint64 to) {
    const QString path = withEnding(chosen, CsvKind);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        say(QStringLiteral("Cannot export: ") + file.errorString());
        return false;
    }
    // A "Time" column, then one column per channel, then one line per stored row between from and
    // to.
    file.write(Recording::line(QStringList{QStringLiteral("Time")} + columns));
    store.forEachRow(from, to, [&file](qint64 time, const std::vector<double>& row) {
        QStringList fields{Recording::timeText(QDateTime::fromMSecsSinceEpoch(time))};
        for (double v : row)
            fields << Recording::valueText(v);
        file.write(Recording::line(fields));
    });
    if (!file.commit()) {
        say(QStringLiteral("Cannot export: ") + file.errorString());
        return false;
    }
    say(QStringLiteral("Exported ") + path);
    // The folder is remembered so that the next CSV export dialog opens there.
    UserChoices::rememberFile(CsvKind, path);
    return true;
}

bool TrendRecorder::exportPng(const QString& chosen) {
    // Without a window there is no chart to save.
    if (!m_window)
        return false;
    const QString path = withEnding(chosen, PngKind);
    const bool saved = m_window->chart()->grab().save(path, "PNG");
    say(saved ? QStringLiteral("Exported ") + path
              : QStringLiteral("Cannot export the chart to ") + path);
    if (saved)
        UserChoices::rememberFile(PngKind, path);
    return saved;
}

void TrendRecorder::say(const QString& text) {
    // Messages are dropped once the window is gone.
    if (m_window)
        m_window->lblMessage()->setText(text);
}

} // namespace kymo

/*
 * Writes trend samples through a CsvFile in New mode. open puts a Time column ahead of the given
 * columns, and write turns one time and its values into one row. The static helpers build the file
 * name, the time text and the value text that each row uses.
 */
#include "kymo/recording.h"

#include "values/value_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace kymo {

bool Recording::open(const QString& path, const QStringList& columns) {
    return m_file.open(path, QStringList{QStringLiteral("Time")} + columns,
                       orvo::values::CsvFile::Mode::New);
}

bool Recording::write(const QDateTime& time, const std::vector<double>& values) {
    QStringList fields{timeText(time)};
    for (double v : values)
        fields << valueText(v);
    return m_file.row(fields);
}

void Recording::close() {
    m_file.close();
}

QString Recording::fileName(const QString& serial, const QDateTime& start) {
    QString name = serial;
    // Each run of characters outside letters, digits, dot, underscore and dash becomes a single
    // dash, so "AB 12/34" gives "AB-12-34"; a serial left empty becomes "meter".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("-"));
    if (name.isEmpty())
        name = QStringLiteral("meter");
    return name + QLatin1Char('_') + start.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".csv");
}

QByteArray Recording::line(const QStringList& fields) {
    return orvo::values::CsvFile::line(fields);
}

QString Recording::timeText(const QDateTime& time) {
    // Converted to a fixed offset from UTC, the time is written by ISODateWithMs with its offset
    // after the milliseconds.
    return time.toLocalTime()
        .toOffsetFromUtc(time.toLocalTime().offsetFromUtc())
        .toString(Qt::ISODateWithMs);
}

// A dot for the decimals whatever the desktop's language: spreadsheets read it.
QString Recording::valueText(double value) {
    // A NaN value, a failed read, is written as an empty field.
    return std::isnan(value) ? QString() : orvo::values::numberText(value, QLocale::c());
}

} // namespace kymo

#include "kymo/recording.h"

#include "values/value_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace kymo {

bool Recording::open(const QString& path, const QStringList& columns) {
    close();
    m_rows = 0;
    m_error.clear();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    return put(line(QStringList{QStringLiteral("Time")} + columns));
}

bool Recording::write(const QDateTime& time, const std::vector<double>& values) {
    if (!isOpen())
        return false;
    QStringList fields{timeText(time)};
    for (double v : values)
        fields << valueText(v);
    if (!put(line(fields)))
        return false;
    ++m_rows;
    return true;
}

bool Recording::put(const QByteArray& bytes) {
    if (m_file.write(bytes) == bytes.size() && m_file.flush())
        return true;
    m_error = m_file.errorString();
    m_file.close();
    return false;
}

void Recording::close() {
    if (m_file.isOpen())
        m_file.close();
}

QString Recording::fileName(const QString& serial, const QDateTime& start) {
    QString name = serial;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("-"));
    if (name.isEmpty())
        name = QStringLiteral("meter");
    return name + QLatin1Char('_') + start.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".csv");
}

QByteArray Recording::line(const QStringList& fields) {
    QStringList quoted;
    for (QString f : fields) {
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) ||
            f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'))) {
            f.replace(QLatin1String("\""), QLatin1String("\"\""));
            f = QLatin1Char('"') + f + QLatin1Char('"');
        }
        quoted << f;
    }
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QString Recording::timeText(const QDateTime& time) {
    return time.toLocalTime()
        .toOffsetFromUtc(time.toLocalTime().offsetFromUtc())
        .toString(Qt::ISODateWithMs);
}

// A dot for the decimals whatever the desktop's language: spreadsheets read it.
QString Recording::valueText(double value) {
    return std::isnan(value) ? QString() : orvo::values::numberText(value, QLocale::c());
}

} // namespace kymo

#pragma once

#include <QByteArray>
#include <QString>

namespace orvo {

// The link's own configuration file "pontis.ini": which transport to use and
// its settings. Looked up in the data folder's "ORVO" folder first, then in
// the program folder.
struct PontisConfig {
    QString transport = QStringLiteral("simulator"); // "simulator" or "serial"
    QString profile;                                 // simulator: profile file
    QString device = QStringLiteral("auto");         // serial: "auto" or a device path
    int baudRate = 115200;                           // serial: line rate
    QString line = QStringLiteral("8N1");            // serial: character frame
    QString sysfsRoot = QStringLiteral("/sys");      // serial: where "auto" looks
    QString deviceFolder = QStringLiteral("/dev");   // serial: where "auto" finds the tty
    QString folder;                                  // folder the file was read from
    QString path;                                    // the file read; empty when there was none
    // Why the file cannot be used, naming the file, the line and the word.
    // A link with such a configuration opens nothing: a mistyped file must
    // never quietly become the simulated meter.
    QString error;
    // Said in the log when no file was found and the default is used.
    QString note;

    static QString fileName() { return QStringLiteral("pontis.ini"); }
    // The first pontis.ini found; defaults (the simulated meter) when none is.
    static PontisConfig load(const QString& programFolder);
    static PontisConfig read(const QString& path);
    // The settings of a file's text; origin names the file in errors.
    static PontisConfig parse(const QByteArray& text, const QString& origin);
    // A relative path in the file is relative to the file's folder.
    QString resolve(const QString& path) const;

    bool operator==(const PontisConfig&) const = default;
};

} // namespace orvo

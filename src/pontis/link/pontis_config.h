#pragma once

#include <QByteArray>
#include <QString>

namespace orvo {

// The link's own configuration file "pontis.ini": which transport to use and
// its settings. Looked up where platform::settingsFileCandidates says, the
// user's own first.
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
    QString programFolder;                           // where the shipped profiles are
    // Why the file cannot be used, naming the file, the line and the word.
    // A link with such a configuration opens nothing: a mistyped file must
    // never quietly become the simulated meter.
    QString error;
    // Said in the log: which file was read, or that none was found and the
    // default is used.
    QString note;

    static QString fileName() { return QStringLiteral("pontis.ini"); }
    // The first pontis.ini found; defaults (the simulated meter) when none is.
    static PontisConfig load(const QString& programFolder);
    static PontisConfig read(const QString& path);
    // The settings of a file's text; origin names the file in errors.
    static PontisConfig parse(const QByteArray& text, const QString& origin);
    // A relative path in the file is relative to the file's folder.
    QString resolve(const QString& path) const;
    // The profile, relative to the file's folder; a profile that is not
    // there is one of the program folder's (a pontis.ini in /etc/orvo or the
    // user's folder names the shipped profile by its name alone).
    QString resolveProfile() const;

    bool operator==(const PontisConfig&) const = default;
};

} // namespace orvo

#pragma once

#include <QString>

namespace orvo::platform {

// What the user chose last, kept across runs in the data folder's
// "ORVO/choices.ini": the folder each kind of file was last opened or saved
// in, and the meter type. Never the program folder, which may not be
// writable and is no place for the user's files.
class UserChoices {
public:
    static QString filePath();

    // The folder a file dialog for files of kind ("setfiles", "csv", ...)
    // opens in: the one last used while it still exists, else the user's
    // documents folder (or home when there is none).
    static QString folderFor(const QString& kind);
    // Remembers the folder of a file the user chose for kind.
    static void rememberFile(const QString& kind, const QString& path);

    // The meter type chosen last; empty before the first choice.
    static QString meterType();
    static void rememberMeterType(const QString& name);
};

} // namespace orvo::platform

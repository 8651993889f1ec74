/*
 * Implements orvo-defs dump: loads one definition file, read as scrambled or, with --plain, as
 * plain, and writes it to stdout as JSON. It returns 2 for bad usage, 1 for an unreadable file and
 * 0 otherwise.
 */
#include "commands.h"
#include "definition_json.h"

#include "meter_description/definition_file.h"
#include "meter_description/defintion_file_loader.h"

#include <cstdio>

namespace orvo::defs {

int runDump(const QStringList& args) {
    const bool plain = args.size() == 2 && args[1] == QLatin1String("--plain");
    if (args.size() != 1 && !plain) {
        std::fputs("usage: orvo-defs dump FILE [--plain]\n", stderr);
        return 2;
    }
    const QString& path = args[0];
    clsDefintionFileLoader loader;
    loader.setFileName(path);
    loader.setStdFileName(path);
    loader.setQuiet(true);
    loader.setStorage(plain ? DefinitionStorage::Plain : DefinitionStorage::Scrambled);
    loader.LoadFile();
    // When the loader gives no reason, the file is reported as missing or empty.
    if (loader.failed()) {
        const QString why = loader.failureDescription();
        printError(
            path + QStringLiteral(": cannot read file") +
            (why.isEmpty() ? QStringLiteral(" (missing or empty)") : QStringLiteral(": ") + why));
        return 1;
    }
    // Loader notes are reported through printError, each prefixed with the path; the JSON goes out
    // unchanged through fwrite.
    for (const QString& note : loader.notes())
        printError(path + QStringLiteral(": ") + note);
    const QByteArray json = definitionToJson(*loader.definitionFile());
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    return 0;
}

} // namespace orvo::defs

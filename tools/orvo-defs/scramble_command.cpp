/*
 * Implements scramble and unscramble as one read, transform, write routine. transform checks for
 * exactly IN and OUT, reads all of IN, applies the library's scramble or unscramble function and
 * writes the output to OUT, truncated. Both commands hand over the input bytes as they are. A
 * failure prints one line and returns 1; a wrong argument count returns 2.
 */
#include "commands.h"

#include "meter_description/definition_scrambler.h"

#include <QFile>
#include <cstdio>

namespace orvo::defs {

namespace {

int transform(const QStringList& args, const char* name, QByteArray (*step)(QByteArray)) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: orvo-defs %s IN OUT\n", name);
        return 2;
    }
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        printError(args[0] + QStringLiteral(": ") + in.errorString());
        return 1;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        printError(args[0] + QStringLiteral(": ") + in.errorString());
        return 1;
    }
    QFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(step(bytes)) != bytes.size() || !out.flush()) {
        printError(args[1] + QStringLiteral(": ") + out.errorString());
        return 1;
    }
    return 0;
}

} // namespace

void printError(const QString& message) {
    std::fprintf(stderr, "orvo-defs: %s\n", message.toLocal8Bit().constData());
}

int runScramble(const QStringList& args) {
    return transform(args, "scramble", &scrambleDefinitionBytes);
}

int runUnscramble(const QStringList& args) {
    return transform(args, "unscramble", &unscrambleDefinitionBytes);
}

} // namespace orvo::defs

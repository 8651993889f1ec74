/*
 * Implements the scramble and unscramble commands as one read, transform, write routine. transform
 * checks for exactly IN and OUT, reads all of IN, passes the bytes through a step function and
 * writes the result to OUT. runScramble first gives the input a final line end, then scrambles it.
 * A failure prints one line and returns 1; a wrong argument count returns 2.
 */
#include "commands.h"

#include "meter_description/definition_scrambler.h"

#include <QFile>
#include <cstdio>
#include <functional>

namespace orvo::defs {

namespace {

// The program refuses a scrambled file whose last line has no line end, as
// one cut short: a hand-written file without one gets it here, in the file's
// own style.
QByteArray endLastLine(QByteArray text, const QString& path) {
    // Empty input is left empty, and a final "\r" also counts as a line end.
    if (text.isEmpty() || text.endsWith('\n') || text.endsWith('\r'))
        return text;
    printError(path + QStringLiteral(": the last line had no line end; one was added"));
    // "a\r\nb" becomes "a\r\nb\r\n"; a file with no CRLF anywhere gets "\n".
    return text + (text.contains("\r\n") ? "\r\n" : "\n");
}

int transform(const QStringList& args, const char* name,
              const std::function<QByteArray(QByteArray)>& step) {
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
    // The step runs on the whole input before OUT is opened with Truncate, so OUT is emptied only
    // after IN has been read.
    const QByteArray result = step(bytes);
    QFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(result) != result.size() || !out.flush()) {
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
    return transform(args, "scramble", [&](QByteArray text) {
        return scrambleDefinitionBytes(endLastLine(std::move(text), args.value(0)));
    });
}

int runUnscramble(const QStringList& args) {
    return transform(args, "unscramble", &unscrambleDefinitionBytes);
}

} // namespace orvo::defs

#pragma once

// Helpers shared by the fuzz programs and their corpus replays.

#include "platform/error.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace orvo::fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Runs f; an orvo::Error is an answer the program handles, anything else
// (another exception, a crash, a sanitizer report) is a finding.
template <class F> bool tolerate(F&& f) {
    try {
        f();
        return true;
    } catch (const Error&) {
        return false;
    }
}

// A finding that is no crash by itself: a broken promise of the code.
[[noreturn]] void broken(const char* what);

// Messages the code would show to a person are counted, not shown; a question
// is answered No.
void silenceMessages();

// A folder of this process for files the code under test reads; it lives
// until the process ends.
QString scratchFolder();

// Writes bytes to name in the scratch folder and returns the file's path.
QString writeScratchFile(const QString& name, const QByteArray& bytes);

} // namespace orvo::fuzz

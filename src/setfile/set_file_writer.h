#pragma once

#include <QByteArray>
#include <QString>

namespace orvo {

// Writes a set file so that it appears complete or not at all: the text goes
// to a staging file "path.XXXXXX.part" in the same folder, is flushed to disk
// and sealed by PontisSetFile's ConvertSetFile (whose ".bak" file is
// deleted), and is renamed into place only when all of that succeeded. On
// failure the folder is left as it was (an older file at path stays
// untouched), and failure, when given, says why. Staging files of the same
// path that a crash left behind are removed first. A new file gets the
// permissions the umask gives; a replaced one keeps its own.
bool writeSetFile(const QString& path, const QByteArray& text, QString* failure = nullptr);

} // namespace orvo

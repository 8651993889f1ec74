#pragma once

#include <QByteArray>

namespace orvo {

// Definition files and plug-in lists are stored scrambled: each stored byte is
// the text byte plus a key code, modulo 256, with the key codes repeating
// every 103 bytes over the whole file.
QByteArray scrambleDefinitionBytes(QByteArray text);
QByteArray unscrambleDefinitionBytes(QByteArray stored);

} // namespace orvo

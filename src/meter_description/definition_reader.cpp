#include "meter_description/definition_reader.h"

#include "meter_description/definition_limits.h"
#include "meter_description/definition_scrambler.h"
#include "meter_description/definition_text.h"

#include <QFile>
#include <QFileInfo>

namespace orvo {

namespace {

struct Bytes {
    bool ok = false;
    QString error;
    QByteArray data;
};

Bytes readBytes(const QString& path) {
    Bytes result;
    const QFileInfo info(path);
    if (!info.exists())
        return result;
    // Devices and pipes could block or never end.
    if (!info.isFile() && !info.isDir()) {
        result.error = QStringLiteral("Not a regular file");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const qint64 size = file.size();
    if (size > MaxDefinitionFileBytes) {
        result.error = QStringLiteral("File is too large");
        return result;
    }
    result.data = size > 0 ? file.read(size) : QByteArray();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        result.data.clear();
        return result;
    }
    result.ok = true;
    return result;
}

DefinitionRead toLines(const QByteArray& text) {
    DefinitionRead read;
    read.ok = true;
    read.lines = splitDefinitionLines(text, MaxDefinitionLines, &read.truncated);
    return read;
}

} // namespace

DefinitionRead readScrambledDefinition(const QString& path) {
    Bytes bytes = readBytes(path);
    if (!bytes.ok || bytes.data.isEmpty())
        return DefinitionRead{false, bytes.error, {}, false};
    return toLines(unscrambleDefinitionBytes(std::move(bytes.data)));
}

DefinitionRead readPlainDefinition(const QString& path) {
    Bytes bytes = readBytes(path);
    if (!bytes.ok)
        return DefinitionRead{false, bytes.error, {}, false};
    if (bytes.data.isEmpty())
        return DefinitionRead{true, {}, {}, false};
    return toLines(bytes.data);
}

} // namespace orvo

#include "meter_description/definition_reader.h"

#include "meter_description/definition_limits.h"
#include "meter_description/definition_scrambler.h"
#include "meter_description/definition_text.h"

#include "platform/bounded_file.h"

namespace orvo {

namespace {

struct Bytes {
    bool ok = false;
    bool tooLarge = false;
    QString error;
    QByteArray data;
};

Bytes readBytes(const QString& path) {
    Bytes result;
    platform::BoundedFile file = platform::readBoundedFile(path, MaxDefinitionFileBytes);
    result.ok = file.ok();
    result.tooLarge = file.status == platform::BoundedFile::TooLarge;
    // A missing file is a failure without a description.
    if (file.status != platform::BoundedFile::Missing)
        result.error = file.error;
    result.data = std::move(file.bytes);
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
        return DefinitionRead{false, bytes.error, {}, false, bytes.tooLarge};
    return toLines(unscrambleDefinitionBytes(std::move(bytes.data)));
}

DefinitionRead readPlainDefinition(const QString& path) {
    Bytes bytes = readBytes(path);
    if (!bytes.ok)
        return DefinitionRead{false, bytes.error, {}, false, bytes.tooLarge};
    if (bytes.data.isEmpty())
        return DefinitionRead{true, {}, {}, false};
    return toLines(bytes.data);
}

} // namespace orvo

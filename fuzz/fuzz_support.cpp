/*
 * Gives the fuzz programs a finding that aborts with a message, a message box service that counts
 * messages instead of showing them, and one scratch folder per process for input files. The folder
 * is a function-local static QTemporaryDir made on first use, under /dev/shm when that is a
 * writable folder and under the system temp path otherwise; writeScratchFile builds its paths on
 * it.
 */
#include "fuzz_support.h"

#include "platform/message_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace orvo::fuzz {

namespace {

class CountedMessages : public platform::MessageBoxService {
public:
    platform::MessageResult show(const QString&, const QString&, platform::MessageButtons buttons,
                                 platform::MessageIcon) override {
        ++shown;
        // Only a lone Ok button is answered Ok; every other set of buttons, questions included,
        // gets No.
        return buttons == platform::MessageButtons::Ok ? platform::MessageResult::Ok
                                                       : platform::MessageResult::No;
    }
    quint64 shown = 0;
};

// In memory where the system offers it: the code under test syncs files it
// writes, and a disk makes that the slowest part of a run.
QString scratchBase() {
    const QString memory = QStringLiteral("/dev/shm");
    return QFileInfo(memory).isDir() && QFileInfo(memory).isWritable() ? memory : QDir::tempPath();
}

} // namespace

void broken(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

void silenceMessages() {
    static CountedMessages messages;
    platform::setMessageBoxService(&messages);
}

QString scratchFolder() {
    static QTemporaryDir folder(scratchBase() + QStringLiteral("/orvo-fuzz-XXXXXX"));
    if (!folder.isValid())
        broken("no scratch folder");
    return folder.path();
}

QString writeScratchFile(const QString& name, const QByteArray& bytes) {
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    // A write shorter than the bytes counts as a finding, just as a file that cannot be opened
    // does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        broken("cannot write a scratch file");
    return path;
}

} // namespace orvo::fuzz

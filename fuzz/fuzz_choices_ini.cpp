// Arbitrary bytes as the user's choices.ini, read as the file dialogs and the
// connect dialog read it: a dialog always opens in a folder that exists.

#include "fuzz_support.h"
#include "platform/paths.h"
#include "platform/user_choices.h"

#include <QDir>
#include <QFileInfo>

using namespace orvo;
using platform::UserChoices;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::setDataFolderOverride(fuzz::scratchFolder());
    QDir(fuzz::scratchFolder()).mkpath(QStringLiteral("ORVO"));
    fuzz::writeScratchFile(QStringLiteral("ORVO/choices.ini"), fuzz::bytesOf(data, size));
    for (const char* kind : {"setfiles", "csv", "png"})
        if (!QFileInfo(UserChoices::folderFor(QString::fromLatin1(kind))).isDir())
            fuzz::broken("a file dialog would open in a folder that does not exist");
    UserChoices::meterType();
    return 0;
}

// Arbitrary bytes as the whole HTTP answer of the update server to "Check For
// Updates": a real server on loopback sends them, the check reads them with
// the program's HTTP client and compares what it made of them with the
// installed release. Every check must end, with one message.

#include "answer_server.h"
#include "fuzz_support.h"
#include "platform/registry.h"
#include "shell/update_check.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

using namespace orvo;

namespace {

fuzz::AnswerServer* server = nullptr;

void prepareProgramFolder(quint16 port) {
    fuzz::writeScratchFile(
        UpdateCheck::settingsFileName(),
        QStringLiteral("host = 127.0.0.1\nport = %1\ntimeout = 3000\n").arg(port).toUtf8());
    platform::Registry registry(fuzz::scratchFolder() + QLatin1Char('/') +
                                platform::Registry::defaultFileName());
    registry.write(QStringLiteral("HKLM\\Software\\Norvane Development Kit\\version"),
                   QStringLiteral("5"));
    if (!registry.save())
        fuzz::broken("cannot write the registry");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static fuzz::AnswerServer answers;
    if (!answers.isListening())
        fuzz::broken("no loopback server");
    server = &answers;
    fuzz::silenceMessages();
    prepareProgramFolder(answers.serverPort());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    server->setAnswer(fuzz::bytesOf(data, size));
    UpdateCheck check;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&check, &UpdateCheck::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    check.start(fuzz::scratchFolder());
    if (check.running())
        loop.exec();
    if (!finished || check.running())
        fuzz::broken("the update check did not end");
    // What the check let go of is released before the next answer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

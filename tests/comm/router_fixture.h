#pragma once

#include "comm/connection_router.h"
#include "platform/main_log.h"
#include "pontis/transports/simulator/simulator_transport.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace orvo::test {

// A router talking to a fresh simulated meter, with its log in a temporary
// folder.
struct RouterFixture {
    QTemporaryDir dir;
    MainLog log;
    clsConnectionRouter router;
    std::shared_ptr<SimulatedMeter> meter = std::make_shared<SimulatedMeter>();

    RouterFixture() {
        log.open(dir.filePath("main.log"));
        router.setLog(&log);
        router.link()->setTransport(std::make_unique<SimulatorTransport>(meter));
        meter->setManualClock(true);
    }

    // The messages of the log's entries, without their time stamps.
    QStringList logMessages() {
        QFile f(log.path());
        f.open(QIODevice::ReadOnly);
        QStringList messages;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                messages << QString::fromUtf8(line.mid(line.indexOf('\t') + 1)).chopped(1);
        return messages;
    }
};

} // namespace orvo::test

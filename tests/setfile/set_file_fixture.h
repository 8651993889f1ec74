#pragma once

#include "comm/router_fixture.h"
#include "platform/message_box.h"
#include "pontis/set_file/pontis_set_file.h"
#include "setfile/set_file.h"
#include "setfile/set_file_text.h"
#include "setfile/set_file_writer.h"
#include "support/disk_full.h"
#include "support/message_recorder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

namespace orvo::test {

// A memory-map variable as a plug-in hands it over: members read by name.
class FakeMemMapVar : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint32 Address MEMBER address)
    Q_PROPERTY(quint8 Size MEMBER size)
    Q_PROPERTY(short RAM MEMBER ram)

public:
    FakeMemMapVar(qint32 a, quint8 s, bool inRam = false)
        : address(a), size(s), ram(inRam ? -1 : 0) {}
    qint32 address;
    quint8 size;
    short ram;
};

// A set file over a router on a fresh, awake simulated meter with an EEPROM
// of the given size (type identification 00 01 02 05 at 12 to 15).
struct SetFileFixture : RouterFixture {
    MessageRecorder messages;
    clsSetFile setFile;

    explicit SetFileFixture(qint32 eepromSize = 2048) {
        if (eepromSize != meter->eeprom().size()) {
            meter = std::make_shared<SimulatedMeter>(256, eepromSize);
            meter->setManualClock(true);
            meter->poke(false, 12, QByteArray::fromHex("00010205"));
            router.link()->setTransport(std::make_unique<SimulatorTransport>(meter));
        }
        router.setMemSize(256, eepromSize);
        router.ChangePowerMode(1);
        meter->clearRequests();
        setFile.ConnectionRouter(&router);
    }

    // Copies the meter's EEPROM into the router's image with one read cycle.
    void loadImage() {
        for (qint32 page = 0; page < router.EEPROMSize() / 16; ++page)
            router.RegisterRead(page, false, nullptr, 500);
        router.UpdateMemoryEvent(false);
        router.RemovePlugins();
        meter->clearRequests();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // The folder's file names, the log aside.
    QStringList files() const {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("main.log"));
        return names;
    }

    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // Writes of the meter as (address, length) pairs.
    QList<QPair<int, int>> writes() const {
        QList<QPair<int, int>> list;
        for (const SimulatedMeter::Request& r : meter->requests())
            if (r.kind == SimulatedMeter::Request::Kind::Write)
                list << qMakePair(int(r.address), int(r.length));
        return list;
    }
};

} // namespace orvo::test

#pragma once

#include "router_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvo::test {

// A plug-in stand-in: every call it gets goes into a shared journal as
// "A:UpdateValue(1,1)", "A:WriteIsDone(100)" or "A:WriteFailed(100: reason)",
// then its hook runs. The
// members are spelt in another case than the router calls them.
class Registrant : public QObject {
    Q_OBJECT
public:
    Registrant(const QString& name, QStringList* journal) : m_journal(journal) {
        setObjectName(name);
    }

    Q_INVOKABLE void updateValue(const QList<qint32>& pages) {
        QStringList numbers;
        for (qint32 page : pages)
            numbers << QString::number(page);
        m_journal->append(objectName() + ":UpdateValue(" + numbers.join(',') + ')');
        run(onUpdate);
    }

    Q_INVOKABLE void writeIsDone(QVariant& address) {
        m_journal->append(objectName() + ":WriteIsDone(" + address.toString() + ')');
        address = -1; // the router must not care
        run(onWriteDone);
    }

    Q_INVOKABLE void writeFailed(QVariant& address, const QString& reason) {
        m_journal->append(objectName() + ":WriteFailed(" + address.toString() + ": " + reason +
                          ')');
        run(onWriteFailed);
    }

    std::function<void()> onUpdate;
    std::function<void()> onWriteDone;
    std::function<void()> onWriteFailed;

private:
    // Run from a copy: a hook may replace itself.
    static void run(const std::function<void()>& hook) {
        if (const std::function<void()> copy = hook)
            copy();
    }

    QStringList* m_journal;
};

// A router on a fresh simulated meter whose memory holds a pattern, with
// registrants made on first mention by name. The router's RAM image is twice
// the meter's RAM, so RAM pages 16 to 31 are pages the meter cannot answer.
struct CycleFixture : RouterFixture {
    static constexpr qint32 RamSize = 512;
    static constexpr qint32 EepromSize = 2048;

    QStringList journal;
    std::map<QString, std::unique_ptr<Registrant>> owners;

    CycleFixture() {
        router.ChangePowerMode(1);
        router.setMemSize(RamSize, EepromSize);
        fillWithPattern(meter->ram(), 3);
        fillWithPattern(meter->eeprom(), 131);
        meter->clearRequests();
    }

    // One read cycle, waited for (UpdateMemoryEvent) or handed to the link
    // thread request by request (startCycle) while this thread's event loop
    // runs; either way its reply.
    PontisReply cycle(bool keepAlive, bool handedOver) {
        if (!handedOver)
            return router.UpdateMemoryEvent(keepAlive);
        return handedOverCycle(router, keepAlive);
    }

    static PontisReply handedOverCycle(clsConnectionRouter& router, bool keepAlive) {
        std::optional<PontisReply> ended;
        const QMetaObject::Connection connection = QObject::connect(
            &router, &clsConnectionRouter::cycleEnded, [&](const PontisReply& r) { ended = r; });
        if (!router.startCycle(keepAlive))
            ended = PontisReply::failure(PontisReply::BusyFlag, QStringLiteral("not started"));
        const QDeadlineTimer deadline(30000);
        while (!ended && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QObject::disconnect(connection);
        return ended.value_or(PontisReply::failure(PontisReply::Failed, QStringLiteral("hung")));
    }

    static void fillWithPattern(QByteArray& image, int offset) {
        for (qsizetype a = 0; a < image.size(); ++a)
            image[a] = char((a * 7 + offset) & 0xFF);
    }

    // "" stands for no registrant.
    Registrant* owner(const QString& name) {
        if (name.isEmpty())
            return nullptr;
        auto& slot = owners[name];
        if (!slot)
            slot = std::make_unique<Registrant>(name, &journal);
        return slot.get();
    }

    void drop(const QString& name) { owners.erase(name); }

    void reg(qint32 page, bool ram, const QString& who, qint32 freq) {
        router.RegisterRead(page, ram, owner(who), freq);
    }

    void queue(qint32 address, const QString& who) {
        router.RegisterQueuedWrite(address, QByteArray(2, char(address)), false, owner(who));
    }

    QString queueState() const {
        return QStringLiteral("%1/%2")
            .arg(router.queuedWriteCount())
            .arg(router.queuedWriteCapacity());
    }

    // What reached the meter since `from`, page by page: "R3" / "E3" a RAM /
    // EEPROM page read (a read of several pages in one request names each),
    // "W100" / "WR100" an EEPROM / RAM write at an address.
    QStringList requests(size_t from = 0) const {
        QStringList tokens;
        const auto& all = meter->requests();
        for (size_t i = from; i < all.size(); ++i)
            tokens << pageTokens(all[i]);
        return tokens;
    }

    // The requests themselves: a read of several pages is "E3-5".
    QStringList wire(size_t from = 0) const {
        QStringList tokens;
        const auto& all = meter->requests();
        for (size_t i = from; i < all.size(); ++i) {
            const QStringList pages = pageTokens(all[i]);
            tokens << (pages.size() > 1 ? pages.first() + '-' + pages.last().mid(1)
                                        : pages.first());
        }
        return tokens;
    }

    static QStringList pageTokens(const SimulatedMeter::Request& r) {
        const bool pages = r.kind == SimulatedMeter::Request::Kind::Read && r.length > 16 &&
                           r.length % 16 == 0 && r.address % 16 == 0;
        if (!pages)
            return {token(r)};
        QStringList tokens;
        for (int p = r.address / 16; p < (r.address + r.length) / 16; ++p)
            tokens << QString(r.ram ? 'R' : 'E') + QString::number(p);
        return tokens;
    }

    static QString token(const SimulatedMeter::Request& r) {
        using Kind = SimulatedMeter::Request::Kind;
        switch (r.kind) {
        case Kind::Read: {
            const bool page = r.length == 16 && r.address % 16 == 0;
            return QString(r.ram ? 'R' : 'E') + QString::number(r.address / 16) + (page ? "" : "?");
        }
        case Kind::Write:
            return (r.ram ? QStringLiteral("WR") : QStringLiteral("W")) +
                   QString::number(r.address);
        case Kind::PowerMode:
            break;
        }
        return QStringLiteral("P") + QString::number(r.address);
    }
};

// The changes the router defers while a request waits for the link, made
// to it.
enum class Change { MemSize, RemovePlugins, KillMe, Disconnect };

inline void makeChange(CycleFixture& f, Change change) {
    if (change == Change::MemSize)
        f.router.setMemSize(256, 1024);
    else if (change == Change::RemovePlugins)
        f.router.RemovePlugins();
    else if (change == Change::KillMe)
        f.router.KillMe();
    else
        f.router.Disconnect();
}

} // namespace orvo::test

#pragma once

#include "comm/cycle_news.h"
#include "comm/image_availability.h"
#include "comm/link_thread.h"
#include "comm/page_registrations.h"
#include "comm/page_run_reader.h"
#include "comm/write_queue.h"
#include "meter_description/address_space.h"
#include "pontis/link/pontis_link.h"
#include "pontis/link/pontis_reply.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvo {

class BulkLink;
class MainLog;
struct BulkState;

// The one gateway between the program and the meter: owns the link, keeps an
// image of the meter's RAM and EEPROM, serves reads from it, passes direct
// reads and writes to the link and runs the read cycle. Plug-ins call its
// members by name.
//
// The read cycle (UpdateMemoryEvent) contains what registrants raise: an error
// out of a registrant's "UpdateValue" or an owner's "WriteIsDone" is logged as
// "<member> of <registrant> raised an error: <description>" (registrant: its
// objectName, else its class name, or "a registrant that is gone" when the
// call destroyed it), the other registrants are still told, the
// cycle goes on, and its reply is flagged (PontisReply::Failed, errorString the
// first such log text, data the pages-read byte) unless the link failed too,
// whose reply then wins. The flags are cleared on every way out.
//
// A page that does not lie inside the image (16 x page + 15 at or past the RAM
// or EEPROM size) is refused by RegisterRead: not registered, and logged as
// "RegisterRead refused: Page <n> lies outside the <RAM|EEPROM> image of <size>
// bytes". One that no longer fits after setMemSize is not read: its read fails
// with RangeError. A page reply shorter than 16 bytes is a failed read.
// The pages-read byte of a failed cycle saturates at 255.
//
// No queued write ends without a word: each is confirmed to its owner
// ("WriteIsDone"), or failed or of unknown outcome, which the log names and an
// owner with "WriteFailed" hears (given up after failing cycles, or ended by
// endQueuedWrites or RemovePlugins).
//
// So that no registration or write is lost: a one-shot registration joins only
// a pending entry of its page, never one served in this cycle; in the write
// phase the limit is tested after each write made, not after each done entry
// passed over, and the queue is emptied only when nothing is pending. A cycle
// asked for while one runs is refused with Busy; a queued write with a
// negative address raises when queued.
//
// While a request waits for the link (a direct request, or a cycle from its
// reading phases to its end) the link may run other code: a transport or a
// plug-in that handles events. RemovePlugins, KillMe, setMemSize and
// Disconnect made then are deferred, in the order made, until the outermost
// such request returns;
// a cycle that has one waiting reads and writes nothing more. setMemSize still
// checks its arguments at once.
//
// The link runs on a thread of its own (LinkThread). Everything else, the
// image, the registrations, the notifiers and the queued writes, belongs to
// the thread the router lives on (the GUI thread) and is only touched there;
// the reader of page runs is only touched by the request on the link thread,
// or while none is there. A direct request and UpdateMemoryEvent wait for
// their exchanges; startCycle hands each of the cycle's requests to the link
// thread and takes the reply back on the router's thread, where the pages
// enter the image and the notifiers, and ends with cycleEnded. While such a
// cycle is in flight it counts as a request that waits for the link (the
// changes above are deferred until it ends), Updating is true and WriteData
// is refused with Busy.
//
// Addresses reach the link as two bytes: setMemSize refuses an image larger
// than 65,536 bytes, and a direct read or write whose range ends past 65,536
// is refused with RangeError.
class clsConnectionRouter : public QObject {
    Q_OBJECT

public:
    explicit clsConnectionRouter(QObject* parent = nullptr);
    ~clsConnectionRouter() override;

    Q_INVOKABLE orvo::PontisReply ChangePowerMode(qint16 Index);
    Q_INVOKABLE void Disconnect();
    Q_INVOKABLE qint32 EEPROMSize() const { return m_eepromSize; }
    Q_INVOKABLE orvo::PontisReply getDataFromMeter(qint32 Address, qint16 Length, bool RAM) const;
    Q_INVOKABLE void KillMe();
    Q_INVOKABLE orvo::PontisReply PersistantRead(qint32 Address, bool RAM);
    Q_INVOKABLE orvo::PontisReply PersistantWrite(qint32 address, const QByteArray& data, bool RAM);
    Q_INVOKABLE void PluginHandler(QObject* ph) { m_pluginHandler = ph; }
    Q_INVOKABLE qint32 RAMSize() const { return m_ramSize; }
    Q_INVOKABLE orvo::PontisReply ReadData(qint32 Address, quint8 Length, bool FromRAM);
    Q_INVOKABLE void RemovePlugins();
    Q_INVOKABLE void RegisterQueuedWrite(qint32 address, const QByteArray& data, bool RAM,
                                         QObject* owner);
    Q_INVOKABLE void RegisterRead(qint32 Page, bool RAM, QObject* Caller, qint32 Freq);
    Q_INVOKABLE void setMemSize(qint32 RAM, qint32 EEPROM);
    Q_INVOKABLE bool Updating() const { return m_updating; }
    Q_INVOKABLE orvo::PontisReply UpdateMemoryEvent(bool keepAlive);
    Q_INVOKABLE qint16 UpdateStackCount() const;
    Q_INVOKABLE orvo::PontisReply WriteData(qint32 address, const QByteArray& data, bool RAM);
    Q_INVOKABLE QString Test() const;

    // The read cycle of UpdateMemoryEvent without waiting for it: its requests
    // go to the link thread one by one, and cycleEnded brings its reply. False
    // (and nothing started) while a cycle runs.
    bool startCycle(bool keepAlive);
    // Ends a cycle in flight after the exchange on the wire, on this thread:
    // it asks nothing more, as when a change waits, and emits cycleEnded. For
    // Disconnect, shut-down and commands that need the link to themselves.
    void settleCycle();
    bool cycleInFlight() const { return m_cycle && m_cycle->inFlight; }

    // Work that needs the link for many exchanges in a row (a set-file
    // upload): it runs on the link thread and has the link to itself through
    // a BulkLink. While it runs it counts as a cycle does: Updating is true,
    // changes are deferred until it ends, and a direct request (which would
    // wait for all of it) is refused with Busy.
    using BulkWork = std::function<void(BulkLink&)>;
    // Runs the work and waits for it; refused with Busy while a cycle or
    // other work runs.
    PontisReply runBulk(const BulkWork& work);
    // Hands the work over and returns; bulkProgress tells how far it is and
    // bulkEnded that it has ended. False (nothing started) while a cycle or
    // other work runs. settleCycle stops it after its request on the wire.
    bool startBulk(BulkWork work);

    // Not part of the contract: wiring by the program and its tests.
    void setLog(MainLog* log) { m_log = log; }
    MainLog* log() const { return m_log; }
    QObject* pluginHandler() const { return m_pluginHandler; }
    // Null after KillMe.
    PontisLink* link() const { return m_link.get(); }
    bool served() const { return m_served; }
    bool retryLogging() const { return m_retryLogging; }
    void setRetryLogging(bool on) { m_retryLogging = on; }
    const QByteArray& ramImage() const { return m_ram; }
    const QByteArray& eepromImage() const { return m_eeprom; }
    qint32 queuedWriteCount() const { return m_writes.count(); }
    // The queued writes not yet done, failed or ended, in the order queued.
    std::vector<clsQueuedWrite> pendingWrites() const { return m_writes.pending(); }
    qint32 queuedWriteCapacity() const { return m_writes.capacity(); }

    // Ends every queued write not yet done, for a connection that ends: each
    // is named in the log with the reason and told to its owner through
    // "WriteFailed" (see clsQueuedWrite), as failed, or as of unknown outcome
    // when an attempt went out without an answer. Called before the owners
    // go; RemovePlugins ends what is left the same way.
    void endQueuedWrites(const QString& reason);

    // After bytes were written behind the cycle's back (a set-file upload):
    // reads the pages from the meter into the image at once, and has every
    // registrant of them told at the start of the next cycle, those that
    // asked for a single read included, so nothing keeps showing what the
    // meter no longer holds. Refused with Busy while a cycle runs; stops at
    // the first page that cannot be read and returns that reply.
    PontisReply readBackPages(const QList<qint32>& pages, bool RAM);

    // Which bytes of the image stand for something (a set file open instead
    // of a meter); null, the default, when every byte read does. A read of
    // bytes it does not hold is answered as not available.
    void setAvailability(std::shared_ptr<const ImageAvailability> availability) {
        m_availability = std::move(availability);
    }
    const ImageAvailability* availability() const { return m_availability.get(); }
    // Reads pages from the meter without touching the image (a dump): runs of
    // contiguous pages in one request each, each page's 16 bytes handed to
    // `take` in the order given. Stops at the first page that cannot be read,
    // after its own attempts, and returns that reply (else the last page's).
    // Refused with Busy while a cycle or bulk work runs.
    PontisReply readPages(const QList<qint32>& pages, bool RAM,
                          const std::function<void(qint32 page, const QByteArray& bytes)>& take);

private Q_SLOTS:
    // Called by the link thread, by name, when a job handed over has run.
    void runLinkReplies() { m_linkThread.runDone(); }
    // Called by bulk work on the link thread, by name, when it has said how
    // far it is.
    void tellBulkProgress();

Q_SIGNALS:
    // The end of a cycle begun by startCycle, with what UpdateMemoryEvent
    // would have returned. Emitted last: a receiver may end the router.
    void cycleEnded(const orvo::PontisReply& reply);
    // From startBulk's work, on the router's thread.
    void bulkProgress(int done, int total);
    // Emitted last: a receiver may end the router.
    void bulkEnded();

public:
    // A link that keeps asking for repeats ends after this many.
    static constexpr int MaxRepeatRequests = 100;
    static constexpr int MaxReadFailures = 5;
    static constexpr int MaxWriteAttempts = 2;
    // One-shot reads and queued writes stop once a cycle has made this many.
    static constexpr qint32 PageLimit = 25;
    static constexpr qint32 PageSize = MeterPageSize;
    // A cycle counts every periodic page up by this, whatever the timer does.
    static constexpr qint32 CycleStepMs = 500;
    static constexpr qint32 InitialWriteCapacity = WriteQueue::InitialCapacity;
    // What two address bytes reach.
    static constexpr qint64 AddressSpace = MeterAddressSpace;

private:
    // What a request did on the link thread: its reply, the lines for the log
    // in the order made (retry lines are logged only with retry logging on),
    // and each attempt of a write; taken in on the router's thread.
    struct LinkOutcome {
        PontisReply reply;
        std::vector<std::pair<bool, QString>> lines; // {is a retry line, text}
        std::vector<PontisReply> attempts;
    };
    using LinkJob = std::function<LinkOutcome(PontisLink*)>;

    // What one read cycle has done so far, and where it stands.
    struct Cycle {
        enum class Phase { Periodic, KeepAlive, OneShot, Writes, Tidy, Done };
        PontisReply reply; // the last reply of the cycle; a new one until a request is made
        qint32 pagesRead = 0;
        bool nothingRead = true;
        QString registrantError; // the first error a registrant raised
        Phase phase = Phase::Periodic;
        size_t index = 0;
        bool keepAlive = false;
        bool handedOver = false;  // startCycle: requests go to the link thread
        bool holdsLink = false;   // counted as a pending request
        bool settled = false;     // settleCycle: asks nothing more
        bool pendingSeen = false; // a pending queued write was met
        qint32 page = 0;
        bool ram = false;
        std::shared_ptr<clsQueuedWrite> write;
        std::shared_ptr<LinkOutcome> inFlight; // the request on the link thread
    };
    class PendingRequest;

    // Changes made while a request waits for the link.
    bool requestPending() const { return m_pendingRequests > 0; }
    // Runs now, or once the pending request returns.
    void whenIdle(std::function<void()> change);
    void runDeferred();
    bool changeWaiting() const { return !m_deferred.empty(); }
    bool stopAsking(const Cycle& cycle) const { return cycle.settled || changeWaiting(); }
    void applyMemSize(qint32 ram, qint32 eeprom);
    void removeRegistrations();

    // Requests to the link, made on the link thread.
    static PontisReply refusal(PontisReply::Flag flag, const QString& text);
    PontisReply rangeRefusal(qint32 address, qint64 length) const;
    LinkOutcome onLink(const LinkJob& job);
    PontisReply direct(const LinkJob& job);
    PontisReply direct(qint32 address, qint64 length, const LinkJob& job);
    static LinkOutcome readWithRetries(PontisLink& link, qint32 address, bool RAM);
    static LinkOutcome writeWithRetries(PontisLink& link, qint32 address, const QByteArray& data,
                                        bool RAM);
    static LinkOutcome closedLink();
    void takeIn(const LinkOutcome& outcome) const { logLines(outcome.lines); }
    void logLines(const std::vector<std::pair<bool, QString>>& lines) const;
    LinkJob keepAliveJob() const;
    LinkJob pageJob(qint32 page, bool ram);
    LinkJob writeJob(const clsQueuedWrite& write) const;

    // The image.
    bool pageInImage(qint64 page, bool ram) const;
    // The whole pages the image holds and the memory's size reaches.
    qint32 imagePages(bool ram) const;
    static PontisReply checkedPage(const PontisReply& reply);
    static PontisReply outsideImage(qint32 page, bool ram);
    void storePage(qint32 page, bool ram, const QByteArray& data);

    // The read cycle: its start, its next request in the phases' order, what
    // a reply does, its end.
    void beginCycle(bool keepAlive, bool handedOver);
    std::optional<PontisReply> runCycle();
    void runCycleStep(const std::shared_ptr<LinkOutcome>& outcome);
    std::optional<PontisReply> continueCycle(const LinkOutcome& outcome);
    PontisReply endCycle();
    void abandonCycle();
    void deliverNews(Cycle& cycle);
    LinkJob nextRequest(Cycle& cycle);
    LinkJob nextPeriodicPage(Cycle& cycle);
    LinkJob nextOneShotPage(Cycle& cycle);
    LinkJob nextQueuedWrite(Cycle& cycle);
    bool answeredAlready(const Cycle& cycle) const;
    void takeReply(Cycle& cycle, const LinkOutcome& outcome);
    void periodicPageRead(Cycle& cycle);
    void oneShotPageRead(Cycle& cycle);
    void queuedWriteMade(Cycle& cycle, const LinkOutcome& outcome);
    PontisReply cycleReply(const Cycle& cycle) const;
    void tellReadersOfWritten(qint32 page, bool ram);
    void tellReaders(qint32 page, bool ram);
    void callRegistrant(Cycle* cycle, const QString& member, const QPointer<QObject>& registrant,
                        const std::function<void()>& call);
    void countWriteFailure(Cycle& cycle, const std::shared_ptr<clsQueuedWrite>& write);
    void endPendingWrites(const QString& reason);
    void logWriteEnd(const clsQueuedWrite& write, const QString& how, const QString& reason) const;

    // Bulk work.
    friend class BulkLink;
    std::shared_ptr<BulkState> beginBulk();
    void runWork(const BulkWork& work, PontisLink* link, BulkState& state);
    void bulkStep(const std::shared_ptr<BulkState>& state);
    void finishBulk(const std::shared_ptr<BulkState>& state);
    void settleBulk();

    // Contiguous pages due together, in one request each.
    PageRunReader makeRunReader();
    PontisReply readPagesNow(const QList<qint32>& pages, bool RAM,
                             const std::function<void(qint32, const QByteArray&)>& take);
    // On the link thread: the pages in runs, each that fits (fits[i]) read,
    // the others failed as a page read outside the image.
    PontisReply readRunsOnLink(PontisLink* link, LinkOutcome& outcome, const QList<qint32>& pages,
                               const std::vector<bool>& fits, bool ram,
                               const std::function<void(qint32, const QByteArray&)>& take);
    void planPeriodicRuns();
    void planOneShotRuns(qint32 pagesRead);

    std::unique_ptr<PontisLink> m_link;
    std::unique_ptr<Cycle> m_cycle;
    std::shared_ptr<BulkState> m_bulk; // bulk work in flight
    QByteArray m_ram;
    QByteArray m_eeprom;
    PageRegistrations m_registrations;
    WriteQueue m_writes;
    CycleNews m_news;
    int m_pendingRequests = 0;
    std::vector<std::function<void()>> m_deferred;
    bool m_updating = false;
    QPointer<QObject> m_pluginHandler;
    bool m_served = false;
    bool m_writeInProgress = false;
    bool m_cycleReading = false;
    qint32 m_eepromSize = 0;
    qint32 m_ramSize = 0;
    bool m_retryLogging = true;
    MainLog* m_log = nullptr;
    std::shared_ptr<const ImageAvailability> m_availability;
    // Contiguous pages due together are read in one request; a meter that
    // refuses that is read page by page until the next connection.
    PageRunReader m_runs = makeRunReader();
    // Where the run reader's requests go and its lines are kept: set by the
    // job on the link thread for as long as it runs.
    struct RunJob {
        PontisLink* link = nullptr;
        LinkOutcome* outcome = nullptr;
    } m_runJob;
    // Last: stopped first, before anything a job on it uses goes.
    LinkThread m_linkThread{this, "runLinkReplies"};
};

} // namespace orvo

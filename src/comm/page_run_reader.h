#pragma once

#include "pontis/link/pontis_reply.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace orvo {

// Reads the pages a reader has due with as few requests as the meter allows.
// On a real line every request costs the adapter's latency, so contiguous
// pages of one memory are read as runs of up to 15 pages (240 bytes, within
// what the link's length byte carries) in one request each.
//
// Pages are still handed out one by one, in whatever order the caller goes
// through them, so that it counts, stores, tells and stops as it did with page
// reads; a run is read when the first of its pages is asked for, and what it
// read of pages never asked for is simply dropped.
//
// A run that cannot be read in one request is read page by page through the
// page read with its own attempts and "Retry:" lines, so a page that fails
// fails where and as it would have on its own. A meter that refuses a long
// read (it answers, and says no: "Address out of range" or a rejected request)
// yet gives every page of the run on its own cannot take long reads: it is
// read page by page from then on, until forgetMeter().
class PageRunReader {
public:
    // One request: `length` bytes (17 to 240) from `address`.
    using Exchange =
        std::function<PontisReply(qint32 address, quint8 length, bool ram, bool repeat)>;
    // One page as it was read before runs: with its retries and log lines.
    using PageRead = std::function<PontisReply(qint32 page, bool ram)>;
    // A line for the log.
    using Note = std::function<void(const QString& text)>;

    struct Page {
        qint32 page = 0;
        bool ram = false;
    };

    static constexpr qint32 PageSize = 16;
    static constexpr int MaxRunPages = 15;
    // A meter that keeps asking for repeats of a long read is read page by
    // page instead, where the page read has its own limit.
    static constexpr int MaxRepeatRequests = 100;

    PageRunReader(Exchange exchange, PageRead pageRead, Note note = {});

    // The pages due next, in any order (repeats count once). Contiguous pages
    // of one memory form runs; whatever an earlier plan left unread is dropped.
    void plan(std::vector<Page> pages);
    // The page's reply: unflagged with its 16 bytes, or the failed reply of
    // its own read. A page not planned is read on its own. The link may run
    // other code while it waits, which may plan anew: the page is still
    // answered, from what was read for it.
    PontisReply page(qint32 page, bool ram);
    // Drops what the last plan read.
    void clear();
    // Whether page() answers the page from a run already read, without a
    // request.
    bool holds(qint32 page, bool ram) const;

    // A new connection, perhaps to another meter: long reads are tried again.
    void forgetMeter() { m_pagesOnly = false; }
    bool pagesOnly() const { return m_pagesOnly; }

private:
    struct Run {
        bool ram = false;
        qint32 first = 0;
        int count = 0;
        enum class State { Unread, Read, PageByPage } state = State::Unread;
        QByteArray bytes;
        bool refused = false;    // the meter said no to the run in one request
        quint32 servedAlone = 0; // pages read on their own since, one bit each
    };

    static qint64 key(qint32 page, bool ram) { return qint64(page) * 2 + (ram ? 1 : 0); }
    // Reads the run in one request when it may; false when the plan changed
    // meanwhile (*bytes then holds what was read, or nothing).
    bool readRun(size_t index, QByteArray* bytes);
    PontisReply readInOne(const Run& run) const;
    PontisReply pageAlone(size_t index, qint32 page, bool ram);
    void learnFrom(Run& run, qint32 page);

    Exchange m_exchange;
    PageRead m_pageRead;
    Note m_note;
    std::vector<Run> m_runs;
    QHash<qint64, size_t> m_runOf;
    // Counts plans, so that a request knows whether its run is still there.
    quint64 m_plans = 0;
    bool m_pagesOnly = false;
};

} // namespace orvo

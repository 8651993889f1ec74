#pragma once

#include "pontis/link/pontis_reply.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <functional>

namespace orvo {

class clsConnectionRouter;
class PontisLink;
struct BulkState;

// The link as work that needs it for many exchanges in a row (a set-file
// upload) has it: on the link thread, to itself, for as long as the work
// runs (clsConnectionRouter::startBulk / runBulk). Only the work may use it,
// and only there.
class BulkLink {
public:
    // One write, as WriteData makes it.
    PontisReply write(qint32 address, const QByteArray& data, bool ram);
    // Pages as readPages reads them: runs of contiguous pages in one request
    // each, page by page with their attempts where a run fails; `take` gets
    // each page's 16 bytes in the order given, up to the first page that
    // cannot be read, whose reply is returned (else the last page's). Each
    // page read enters the image, and its readers hear of it, once the work
    // has ended, as readBackPages has it.
    PontisReply readPages(const QList<qint32>& pages, bool ram,
                          const std::function<void(qint32 page, const QByteArray& bytes)>& take);
    // The program is closing or the connection ends: the work asks nothing
    // more and ends.
    bool stopped() const;
    // How far the work is, for the window ("37 of 128").
    void progress(int done, int total);

private:
    friend class clsConnectionRouter;
    BulkLink(clsConnectionRouter& router, PontisLink* link, BulkState& state)
        : m_router(router), m_link(link), m_state(state) {}

    clsConnectionRouter& m_router;
    PontisLink* m_link;
    BulkState& m_state;
};

} // namespace orvo
